/*
 * Maps an NF-e status code to its Portuguese message, using a fixed table of 122 code and message
 * pairs held in static storage. The table is sorted by code, so StatusMessageView finds an entry
 * with a binary search and returns the fixed fallback text for any code that is not in it.
 * Compile-time checks keep the table strictly ascending, which the search depends on. They also
 * make it cover exactly five code ranges and hold distinct, non-empty messages that never equal
 * the fallback, so a result equal to the fallback means the code is not in the table.
 * StatusMessage copies the same view into an owned string.
 */
#include "status/Validacao_NFe.h"

#include <algorithm>
#include <array>

namespace Validacao_NFe {
namespace {

// One table row; the message is a view over a string literal, so it refers to static storage and
// the whole array can be constexpr.
struct Entry {
  int32_t code;
  std::u16string_view message;
};

// Returned for every code not in the table; being a literal too, the view handed back never
// dangles.
constexpr std::u16string_view kUnknown = u"Erro: Retorno DESCONHECIDO";

// Sorted by code: the lookup is a binary search.
constexpr std::array kMessages = std::to_array<Entry>({
    {100, u"Autorizado o uso da NF-e"},
    {101, u"Cancelamento de NF-e homologado"},
    {102, u"Inutilização de número homologado"},
    {103, u"Lote recebido com sucesso"},
    {104, u"Lote processado"},
    {105, u"Lote em processamento"},
    {106, u"Lote não localizado"},
    {107, u"Serviço em Operação"},
    {108, u"Serviço Paralisado Momentaneamente (curto prazo)"},
    {109, u"Serviço Paralisado sem Previsão"},
    {110, u"Uso Denegado"},
    {111, u"Consulta cadastro com uma ocorrência"},
    {112, u"Consulta cadastro com mais de uma ocorrência"},
    {201, u"Rejeição: O numero máximo de numeração de NF-e a inutilizar ultrapassou o limite"},
    {202, u"Rejeição: Falha no reconhecimento da autoria ou integridade do arquivo digital"},
    {203, u"Rejeição: Emissor não habilitado para emissão da NF-e"},
    {204, u"Rejeição: Duplicidade de NF-e"},
    {205, u"Rejeição: NF-e está denegada na base de dados da SEFAZ"},
    {206, u"Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ"},
    {207, u"Rejeição: CNPJ do emitente inválido"},
    {208, u"Rejeição: CNPJ do destinatário inválido"},
    {209, u"Rejeição: IE do emitente inválida"},
    {210, u"Rejeição: IE do destinatário inválida"},
    {211, u"Rejeição: IE do substituto inválida"},
    {212, u"Rejeição: Data de emissão NF-e posterior a data de recebimento"},
    {213, u"Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"},
    {214, u"Rejeição: Tamanho da mensagem excedeu o limite estabelecido"},
    {215, u"Rejeição: Falha no schema XML"},
    {216, u"Rejeição: Chave de Acesso difere da cadastrada"},
    {217, u"Rejeição: NF-e não consta na base de dados da SEFAZ"},
    {218, u"Rejeição: NF-e já esta cancelada na base de dados da SEFAZ"},
    {219, u"Rejeição: Circulação da NF-e verificada"},
    {220, u"Rejeição: NF-e autorizada há mais de 60 dias"},
    {221, u"Rejeição: Confirmado o recebimento da NF-e pelo destinatário"},
    {222, u"Rejeição: Protocolo de Autorização de Uso difere do cadastrado"},
    {223, u"Rejeição: CNPJ do transmissor do lote difere do CNPJ do transmissor da consulta"},
    {224, u"Rejeição: A faixa inicial é maior que a faixa final"},
    {225, u"Rejeição: Falha no Schema XML da NFe"},
    {226, u"Rejeição: Código da UF do Emitente diverge da UF autorizadora"},
    {227, u"Rejeição: Erro na Chave de Acesso - Campo ID"},
    {228, u"Rejeição: Data de Emissão muito atrasada"},
    {229, u"Rejeição: IE do emitente não informada"},
    {230, u"Rejeição: IE do emitente não cadastrada"},
    {231, u"Rejeição: IE do emitente não vinculada ao CNPJ"},
    {232, u"Rejeição: IE do destinatário não informada"},
    {233, u"Rejeição: IE do destinatário não cadastrada"},
    {234, u"Rejeição: IE do destinatário não vinculada ao CNPJ"},
    {235, u"Rejeição: Inscrição SUFRAMA inválida"},
    {236, u"Rejeição: Chave de Acesso com dígito verificador inválido"},
    {237, u"Rejeição: CPF do destinatário inválido"},
    {238, u"Rejeição: Cabeçalho - Versão do arquivo XML superior a Versão vigente"},
    {239, u"Rejeição: Cabeçalho - Versão do arquivo XML não suportada"},
    {240, u"Rejeição: Cancelamento/Inutilização - Irregularidade Fiscal do Emitente"},
    {241, u"Rejeição: Um número da faixa já foi utilizado"},
    {242, u"Rejeição: Cabeçalho - Falha no Schema XML"},
    {243, u"Rejeição: XML Mal Formado"},
    {244, u"Rejeição: CNPJ do Certificado Digital difere do CNPJ da Matriz e do CNPJ do Emitente"},
    {245, u"Rejeição: CNPJ Emitente não cadastrado"},
    {246, u"Rejeição: CNPJ Destinatário não cadastrado"},
    {247, u"Rejeição: Sigla da UF do Emitente diverge da UF autorizadora"},
    {248, u"Rejeição: UF do Recibo diverge da UF autorizadora"},
    {249, u"Rejeição: UF da Chave de Acesso diverge da UF autorizadora"},
    {250, u"Rejeição: UF diverge da UF autorizadora"},
    {251, u"Rejeição: UF/Município destinatário não pertence a SUFRAMA"},
    {252, u"Rejeição: Ambiente informado diverge do Ambiente de recebimento"},
    {253, u"Rejeição: Digito Verificador da chave de acesso composta inválida"},
    {254, u"Rejeição: NF-e referenciada não informada para NF-e complementar"},
    {255, u"Rejeição: Informada mais de uma NF-e referenciada para NF-e complementar"},
    {256, u"Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ"},
    {257, u"Rejeição: Solicitante não habilitado para emissão da NF-e"},
    {258, u"Rejeição: CNPJ da consulta inválido"},
    {259, u"Rejeição: CNPJ da consulta não cadastrado como contribuinte na UF"},
    {260, u"Rejeição: IE da consulta inválida"},
    {261, u"Rejeição: IE da consulta não cadastrada como contribuinte na UF"},
    {262, u"Rejeição: UF não fornece consulta por CPF"},
    {263, u"Rejeição: CPF da consulta inválido"},
    {264, u"Rejeição: CPF da consulta não cadastrado como contribuinte na UF"},
    {265, u"Rejeição: Sigla da UF da consulta difere da UF do Web Service"},
    {266, u"Rejeição: Série utilizada não permitida no Web Service"},
    {267, u"Rejeição: NF Complementar referencia uma NF-e inexistente"},
    {268, u"Rejeição: NF Complementar referencia uma outra NF-e Complementar"},
    {269, u"Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NFReferenciada"},
    {270, u"Rejeição: Código Município do Fato Gerador: dígito inválido"},
    {271, u"Rejeição: Código Município do Fato Gerador: difere da UF do emitente"},
    {272, u"Rejeição: Código Município do Emitente: dígito inválido"},
    {273, u"Rejeição: Código Município do Emitente: difere da UF do emitente"},
    {274, u"Rejeição: Código Município do Destinatário: dígito inválido"},
    {275, u"Rejeição: Código Município do Destinatário: difere da UF do Destinatário"},
    {276, u"Rejeição: Código Município do Local de Retirada: dígito inválido"},
    {277, u"Rejeição: Código Município do Local de Retirada: difere da UF do Local deRetirada"},
    {278, u"Rejeição: Código Município do Local de Entrega: dígito inválido"},
    {279, u"Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega"},
    {280, u"Rejeição: Certificado Transmissor inválido"},
    {281, u"Rejeição: Certificado Transmissor Data Validade"},
    {282, u"Rejeição: Certificado Transmissor sem CNPJ"},
    {283, u"Rejeição: Certificado Transmissor - erro Cadeia de Certificação"},
    {284, u"Rejeição: Certificado Transmissor revogado"},
    {285, u"Rejeição: Certificado Transmissor difere ICP-Brasil"},
    {286, u"Rejeição: Certificado Transmissor erro no acesso a LCR"},
    {287, u"Rejeição: Código Município do FG - ISSQN: dígito inválido"},
    {288, u"Rejeição: Código Município do FG - Transporte: dígito inválido"},
    {289, u"Rejeição: Código da UF informada diverge da UF solicitada"},
    {290, u"Rejeição: Certificado Assinatura inválido"},
    {291, u"Rejeição: Certificado Assinatura Data Validade"},
    {292, u"Rejeição: Certificado Assinatura sem CNPJ"},
    {293, u"Rejeição: Certificado Assinatura - erro Cadeia de Certificação"},
    {294, u"Rejeição: Certificado Assinatura revogado"},
    {295, u"Rejeição: Certificado Assinatura difere ICP-Brasil"},
    {296, u"Rejeição: Certificado Assinatura erro no acesso a LCR"},
    {297, u"Rejeição: Assinatura difere do calculado"},
    {298, u"Rejeição: Assinatura difere do padrão do Projeto"},
    {299, u"Rejeição: XML da área de cabeçalho com codificação diferente de UTF-8"},
    {301, u"Uso Denegado : Irregularidade fiscal do emitente"},
    {302, u"Uso Denegado : Irregularidade fiscal do destinatário"},
    {401, u"Rejeição: CPF do remetente inválido"},
    {402, u"Rejeição: XML da área de dados com codificação diferente de UTF-8"},
    {403, u"Rejeição: O grupo de informações da NF-e avulsa é de uso exclusivo do Fisco"},
    {404, u"Rejeição: Uso de prefixo de namespace não permitido"},
    {405, u"Rejeição: Código do país do emitente: dígito inválido"},
    {406, u"Rejeição: Código do país do destinatário: dígito inválido"},
    {407, u"Rejeição: O CPF só pode ser informado no campo emitente para a NF-e avulsa"},
    {999, u"Rejeição: Erro não catalogado (informar a mensagem de erro capturado no tratamento da exceção)"},
});

// Compares each neighbouring pair with >=, so a repeated code fails as well as a descending one; a
// repeat would never be reached, because lower_bound always stops on the first of equal codes.
constexpr bool isSortedAndUnique() {
  // Starts at 1 so every entry has a predecessor; a table of zero or one entries passes trivially.
  for (std::size_t i = 1; i < kMessages.size(); ++i)
    if (kMessages[i - 1].code >= kMessages[i].code) return false;
  return true;
}

// The codes the standard assigns: 100-112, 201-299, 301-302, 401-407, 999.
constexpr bool coversExactlyTheStandardRanges() {
  // Both ends are inclusive, and {999, 999} is a single code: 13 + 99 + 2 + 7 + 1 = 122 codes, the
  // same total the size assertion pins.
  constexpr std::array<std::array<int32_t, 2>, 5> ranges{
      {{100, 112}, {201, 299}, {301, 302}, {401, 407}, {999, 999}}};
  // i walks the table in step with the codes the ranges generate, so the table must list exactly
  // these codes in this order, with no gaps and no extras.
  std::size_t i = 0;
  for (const auto& [first, last] : ranges)
    for (int32_t code = first; code <= last; ++code, ++i)
      if (i >= kMessages.size() || kMessages[i].code != code) return false;
  // Catches extra entries after 999, which the loop itself never looks at.
  return i == kMessages.size();
}

// Quadratic, about 7,381 message comparisons for 122 entries, all done at compile time, so lookup
// cost is unaffected.
constexpr bool messagesAreDistinctAndNotTheFallback() {
  for (std::size_t i = 0; i < kMessages.size(); ++i) {
    // Rejecting empty messages keeps every lookup result non-empty; rejecting the fallback text
    // keeps an unknown code distinguishable from a known one.
    if (kMessages[i].message.empty() || kMessages[i].message == kUnknown) return false;
    for (std::size_t j = i + 1; j < kMessages.size(); ++j)
      if (kMessages[i].message == kMessages[j].message) return false;
  }
  return true;
}

// Pins the count so that a row added or removed changes this line as well as the ranges check.
static_assert(kMessages.size() == 122);
// Each assertion stops the build rather than letting a bad table reach the lookup.
static_assert(isSortedAndUnique());
static_assert(coversExactlyTheStandardRanges());
static_assert(messagesAreDistinctAndNotTheFallback());

}  // namespace

// lower_bound with a mixed comparator returns the first entry whose code is not below the one
// asked for, e.g. 300 lands on 301, 1000 lands on end(), and a negative code lands on 100.
std::u16string_view StatusMessageView(int32_t code) noexcept {
  const auto it = std::lower_bound(kMessages.begin(), kMessages.end(), code,
                                   [](const Entry& e, int32_t c) { return e.code < c; });
  // Both tests are needed: end() covers codes above 999, and the equality test covers gaps such as
  // 113 or 300, which land on a different code.
  return it != kMessages.end() && it->code == code ? it->message : kUnknown;
}

// May allocate, so unlike StatusMessageView it is not declared noexcept.
std::u16string StatusMessage(int32_t code) { return std::u16string(StatusMessageView(code)); }

}  // namespace Validacao_NFe
