// Text across the layer's interface is UTF-16; libxml2 holds UTF-8.
#pragma once

#include <string>
#include <string_view>

std::string toUtf8(std::u16string_view text);
std::u16string toUtf16(std::string_view utf8);
