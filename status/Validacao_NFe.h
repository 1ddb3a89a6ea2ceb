#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The NF-e standard's status messages: the Portuguese text for each status
// code (cStat) that a SEFAZ reply can carry.
namespace Validacao_NFe {

// The message for `code`, or "Erro: Retorno DESCONHECIDO" when the standard
// defines no message for it. Codes match exactly; there is no rule by range.
// Never empty, never throws, same answer every time. The view refers to
// static storage.
std::u16string_view StatusMessageView(int32_t code) noexcept;

// The same message as an owned string.
std::u16string StatusMessage(int32_t code);

}  // namespace Validacao_NFe
