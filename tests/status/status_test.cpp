/*
 * Checks that StatusMessage and StatusMessageView map each cStat return code of the standard to
 * its text, and every other int32_t value to the fallback kUnknown. Parameterized edge cases run
 * both functions on the ends of each range, the codes just outside them, and out-of-range values
 * such as zero, negatives and the int32_t limits. A full 122-row table is compared against
 * StatusMessage alone, letter for letter. A sweep of the codes from -1000 to 2000, plus the four
 * int32_t extremes, checks that codes outside the ranges fall back and that the 122 codes inside
 * yield distinct messages.
 */
#include "status/Validacao_NFe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using Validacao_NFe::StatusMessage;
using Validacao_NFe::StatusMessageView;

// The fallback text that every code outside the standard's ranges must yield. It is compared by
// value, so its wording must match the code under test character for character.
constexpr char16_t kUnknown[] = u"Erro: Retorno DESCONHECIDO";
// kMin and kMax are extremes that have no neighbour below or above. They appear both as edge cases
// and at the ends of the sweep.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// One parameterized case. The name-generator lambdas below turn name into the test's suffix, so
// each name must be unique within its instantiation and use only characters that gtest accepts in
// test names.
struct Case {
  const char* name;
  int32_t code;
  const char16_t* message;
  // gtest calls this to print a parameter in failure output, giving for example "Start201 (201)"
  // instead of a dump of the struct's raw bytes.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " (" << c.code << ")"; }
};

class StatusEdgeTest : public testing::TestWithParam<Case> {};

// Both entry points run on the same case, so this test fails unless they agree with each other,
// and with the expected text, for every code listed in the two instantiations.
TEST_P(StatusEdgeTest, YieldsItsMessageOrTheFallback) {
  const Case& c = GetParam();
  EXPECT_EQ(StatusMessage(c.code), c.message);
  EXPECT_EQ(StatusMessageView(c.code), c.message);
}

// The texts of the codes chosen as range ends. Each matches the row with the same code in
// kStandard, so editing one requires editing the other.
constexpr char16_t k100[] = u"Autorizado o uso da NF-e";
constexpr char16_t k111[] = u"Consulta cadastro com uma ocorrência";
constexpr char16_t k112[] = u"Consulta cadastro com mais de uma ocorrência";
constexpr char16_t k201[] =
    u"Rejeição: O numero máximo de numeração de NF-e a inutilizar ultrapassou o limite";
constexpr char16_t k299[] =
    u"Rejeição: XML da área de cabeçalho com codificação diferente de UTF-8";
constexpr char16_t k301[] = u"Uso Denegado : Irregularidade fiscal do emitente";
constexpr char16_t k302[] = u"Uso Denegado : Irregularidade fiscal do destinatário";
constexpr char16_t k401[] = u"Rejeição: CPF do remetente inválido";
constexpr char16_t k407[] =
    u"Rejeição: O CPF só pode ser informado no campo emitente para a NF-e avulsa";
constexpr char16_t k999[] =
    u"Rejeição: Erro não catalogado (informar a mensagem de erro capturado no tratamento da exceção)";

// For each of the five ranges (100–112, 201–299, 301–302, 401–407 and 999) this checks the first
// and last code and the code just outside each end. For example, 300 lies between 299 and 301 and
// must fall back, while 111 and 112 close the first range and 113 falls back. 400 and 998 probe
// the gaps below the last two ranges.
INSTANTIATE_TEST_SUITE_P(
    RangeEdges, StatusEdgeTest,
    testing::Values(Case{"Below100", 99, kUnknown}, Case{"First", 100, k100},
                    Case{"RegistryOne", 111, k111}, Case{"RegistryMany", 112, k112},
                    Case{"After112", 113, kUnknown}, Case{"Before201", 200, kUnknown},
                    Case{"Start201", 201, k201}, Case{"End299", 299, k299},
                    Case{"Gap300", 300, kUnknown}, Case{"Denied301", 301, k301},
                    Case{"Denied302", 302, k302}, Case{"After302", 303, kUnknown},
                    Case{"Before401", 400, kUnknown}, Case{"Start401", 401, k401},
                    Case{"End407", 407, k407}, Case{"After407", 408, kUnknown},
                    Case{"Before999", 998, kUnknown}, Case{"Last", 999, k999},
                    Case{"After999", 1000, kUnknown}),
    [](const auto& info) { return std::string(info.param.name); });

// Values a bad cStat row could turn into: none is a code of the standard.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, StatusEdgeTest,
    testing::Values(Case{"Zero", 0, kUnknown}, Case{"MinusOne", -1, kUnknown},
                    Case{"MinusHundred", -100, kUnknown},
                    Case{"MinusNineNineNine", -999, kUnknown},
                    Case{"Int32Max", kMax, kUnknown}, Case{"Int32Min", kMin, kUnknown},
                    Case{"Code100Shifted", 100 + 65536, kUnknown},
                    Case{"ThreeDigitsTimesTen", 2170, kUnknown}),
    [](const auto& info) { return std::string(info.param.name); });

// The standard's table as published, in full.
struct Expected {
  // The cStat code as the functions take it. Every row uses a code inside one of the five ranges.
  int32_t code;
  const char16_t* message;
};

// 122 rows: 13 codes from 100 to 112, 99 from 201 to 299, 2 from 301 to 302, 7 from 401 to 407,
// and 999.
constexpr Expected kStandard[] = {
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
};
// 13 + 99 + 2 + 7 + 1 = 122. Adding or dropping a row fails the build, so the counts checked in
// the tests below stay in step with the table.
static_assert(std::size(kStandard) == 122);

// SCOPED_TRACE tags each failure with its code. EXPECT_EQ lets the loop go on after a mismatch, so
// one run reports every wrong row.
TEST(StatusTable, EveryCodeYieldsTheStandardsTextLetterForLetter) {
  for (const auto& [code, message] : kStandard) {
    SCOPED_TRACE(testing::Message() << "cStat " << code);
    EXPECT_EQ(StatusMessage(code), message);
  }
}

// Takes int64_t so that any int32_t, kMin and kMax included, converts without change. It repeats
// the five ranges of kStandard and must be kept in step with them, or the two sweeping tests below
// test the wrong codes.
bool inStandardRanges(int64_t code) {
  return (code >= 100 && code <= 112) || (code >= 201 && code <= 299) ||
         (code >= 301 && code <= 302) || (code >= 401 && code <= 407) || code == 999;
}

// Returns 4 extremes followed by 3001 consecutive codes from -1000 to 2000, 3005 values in all.
// The consecutive run covers all 122 standard codes, and the extremes lie far outside it, so no
// value appears twice.
std::vector<int32_t> sweep() {
  std::vector<int32_t> codes{kMin, kMin + 1, kMax - 1, kMax};
  for (int32_t code = -1000; code <= 2000; ++code) codes.push_back(code);
  return codes;
}

// ASSERT_EQ ends the test at the first wrong code. A mishandled range then reports a single
// failure instead of one per code of the sweep.
TEST(StatusTable, CodesOutsideTheFiveRangesGetTheFallback) {
  for (int32_t code : sweep()) {
    if (inStandardRanges(code)) continue;
    ASSERT_EQ(StatusMessage(code), kUnknown) << "cStat " << code;
  }
}

// Uses only the codes the sweep finds inside the ranges. known counts them, and the set catches
// any two codes whose messages match, since insert returns false in second for a text already
// present.
TEST(StatusTable, EveryCodeHasItsOwnMessageAndNoTwoShareOne) {
  std::set<std::u16string> seen;
  int known = 0;
  for (int32_t code : sweep()) {
    if (!inStandardRanges(code)) continue;
    ++known;
    const std::u16string message = StatusMessage(code);
    EXPECT_FALSE(message.empty()) << "cStat " << code;
    EXPECT_NE(message, kUnknown) << "cStat " << code;
    EXPECT_TRUE(seen.insert(message).second) << "cStat " << code << " repeats a message";
  }
  // Both counts must equal the 122 rows of kStandard. known proves the sweep and inStandardRanges
  // reached every code, and the set's size proves all 122 texts are distinct.
  EXPECT_EQ(known, 122);
  EXPECT_EQ(seen.size(), 122u);
}

}  // namespace
