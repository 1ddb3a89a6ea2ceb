// The text values of a response that the response tab shows, in its order:
// the root's versao, the nine of infCons, the sixteen of a taxpayer record
// and the seven of its address. Each names its element (or attribute) and
// the getter that reads it; the names are also the tab's row keys.
#pragma once

#include "documents/retConsCad_v200.h"

#include <cstddef>
#include <iterator>
#include <string>

namespace retConsCad_v200 {

template <class Node>
struct ResponseField {
  const char16_t* key;
  std::u16string (Node::*read)();

  std::u16string readFrom(Node& node) const { return (node.*read)(); }
};

inline constexpr ResponseField<IXMLTRetConsCad> rootFields[] = {
    {u"versao", &IXMLTRetConsCad::Get_versao},
};

inline constexpr ResponseField<IXMLInfCons> infConsFields[] = {
    {u"verAplic", &IXMLInfCons::Get_verAplic},
    {u"cStat", &IXMLInfCons::Get_cStat},
    {u"xMotivo", &IXMLInfCons::Get_xMotivo},
    {u"UF", &IXMLInfCons::Get_UF},
    {u"IE", &IXMLInfCons::Get_IE},
    {u"CNPJ", &IXMLInfCons::Get_CNPJ},
    {u"CPF", &IXMLInfCons::Get_CPF},
    {u"dhCons", &IXMLInfCons::Get_dhCons},
    {u"cUF", &IXMLInfCons::Get_cUF},
};

inline constexpr ResponseField<IXMLInfCad> infCadFields[] = {
    {u"IE", &IXMLInfCad::Get_IE},
    {u"CNPJ", &IXMLInfCad::Get_CNPJ},
    {u"CPF", &IXMLInfCad::Get_CPF},
    {u"UF", &IXMLInfCad::Get_UF},
    {u"cSit", &IXMLInfCad::Get_cSit},
    {u"indCredNFe", &IXMLInfCad::Get_indCredNFe},
    {u"indCredCTe", &IXMLInfCad::Get_indCredCTe},
    {u"xNome", &IXMLInfCad::Get_xNome},
    {u"xFant", &IXMLInfCad::Get_xFant},
    {u"xRegApur", &IXMLInfCad::Get_xRegApur},
    {u"CNAE", &IXMLInfCad::Get_CNAE},
    {u"dIniAtiv", &IXMLInfCad::Get_dIniAtiv},
    {u"dUltSit", &IXMLInfCad::Get_dUltSit},
    {u"dBaixa", &IXMLInfCad::Get_dBaixa},
    {u"IEUnica", &IXMLInfCad::Get_IEUnica},
    {u"IEAtual", &IXMLInfCad::Get_IEAtual},
};

inline constexpr ResponseField<IXMLTEndereco> enderFields[] = {
    {u"xLgr", &IXMLTEndereco::Get_xLgr},
    {u"nro", &IXMLTEndereco::Get_nro},
    {u"xCpl", &IXMLTEndereco::Get_xCpl},
    {u"xBairro", &IXMLTEndereco::Get_xBairro},
    {u"cMun", &IXMLTEndereco::Get_cMun},
    {u"xMun", &IXMLTEndereco::Get_xMun},
    {u"CEP", &IXMLTEndereco::Get_CEP},
};

inline constexpr std::size_t responseFieldCount =
    std::size(rootFields) + std::size(infConsFields) + std::size(infCadFields) + std::size(enderFields);
static_assert(responseFieldCount == 33);

}  // namespace retConsCad_v200
