// Counted references to documents and nodes. A Ref<> to any node or list
// shares ownership of its whole document (see xmlnode.h).
#pragma once

#include <memory>

template <class T>
using Ref = std::shared_ptr<T>;
