// The text values of a response that the response tab shows, in its order:
// the root's versao, the nine of infCons, the sixteen of a taxpayer record
// and the seven of its address. Each names its element (or attribute), the
// getter that reads it and the setter that writes it; the names are also
// the tab's row keys.
#pragma once

#include "documents/retConsCad_v200.h"
#include "documents/text_field.h"

#include <cstddef>
#include <iterator>

namespace retConsCad_v200 {

template <class Node>
using ResponseField = TextField<Node>;

inline constexpr ResponseField<IXMLTRetConsCad> rootFields[] = {
    {u"versao", &IXMLTRetConsCad::Get_versao, &IXMLTRetConsCad::Set_versao},
};

inline constexpr ResponseField<IXMLInfCons> infConsFields[] = {
    {u"verAplic", &IXMLInfCons::Get_verAplic, &IXMLInfCons::Set_verAplic},
    {u"cStat", &IXMLInfCons::Get_cStat, &IXMLInfCons::Set_cStat},
    {u"xMotivo", &IXMLInfCons::Get_xMotivo, &IXMLInfCons::Set_xMotivo},
    {u"UF", &IXMLInfCons::Get_UF, &IXMLInfCons::Set_UF},
    {u"IE", &IXMLInfCons::Get_IE, &IXMLInfCons::Set_IE},
    {u"CNPJ", &IXMLInfCons::Get_CNPJ, &IXMLInfCons::Set_CNPJ},
    {u"CPF", &IXMLInfCons::Get_CPF, &IXMLInfCons::Set_CPF},
    {u"dhCons", &IXMLInfCons::Get_dhCons, &IXMLInfCons::Set_dhCons},
    {u"cUF", &IXMLInfCons::Get_cUF, &IXMLInfCons::Set_cUF},
};

inline constexpr ResponseField<IXMLInfCad> infCadFields[] = {
    {u"IE", &IXMLInfCad::Get_IE, &IXMLInfCad::Set_IE},
    {u"CNPJ", &IXMLInfCad::Get_CNPJ, &IXMLInfCad::Set_CNPJ},
    {u"CPF", &IXMLInfCad::Get_CPF, &IXMLInfCad::Set_CPF},
    {u"UF", &IXMLInfCad::Get_UF, &IXMLInfCad::Set_UF},
    {u"cSit", &IXMLInfCad::Get_cSit, &IXMLInfCad::Set_cSit},
    {u"indCredNFe", &IXMLInfCad::Get_indCredNFe, &IXMLInfCad::Set_indCredNFe},
    {u"indCredCTe", &IXMLInfCad::Get_indCredCTe, &IXMLInfCad::Set_indCredCTe},
    {u"xNome", &IXMLInfCad::Get_xNome, &IXMLInfCad::Set_xNome},
    {u"xFant", &IXMLInfCad::Get_xFant, &IXMLInfCad::Set_xFant},
    {u"xRegApur", &IXMLInfCad::Get_xRegApur, &IXMLInfCad::Set_xRegApur},
    {u"CNAE", &IXMLInfCad::Get_CNAE, &IXMLInfCad::Set_CNAE},
    {u"dIniAtiv", &IXMLInfCad::Get_dIniAtiv, &IXMLInfCad::Set_dIniAtiv},
    {u"dUltSit", &IXMLInfCad::Get_dUltSit, &IXMLInfCad::Set_dUltSit},
    {u"dBaixa", &IXMLInfCad::Get_dBaixa, &IXMLInfCad::Set_dBaixa},
    {u"IEUnica", &IXMLInfCad::Get_IEUnica, &IXMLInfCad::Set_IEUnica},
    {u"IEAtual", &IXMLInfCad::Get_IEAtual, &IXMLInfCad::Set_IEAtual},
};

inline constexpr ResponseField<IXMLTEndereco> enderFields[] = {
    {u"xLgr", &IXMLTEndereco::Get_xLgr, &IXMLTEndereco::Set_xLgr},
    {u"nro", &IXMLTEndereco::Get_nro, &IXMLTEndereco::Set_nro},
    {u"xCpl", &IXMLTEndereco::Get_xCpl, &IXMLTEndereco::Set_xCpl},
    {u"xBairro", &IXMLTEndereco::Get_xBairro, &IXMLTEndereco::Set_xBairro},
    {u"cMun", &IXMLTEndereco::Get_cMun, &IXMLTEndereco::Set_cMun},
    {u"xMun", &IXMLTEndereco::Get_xMun, &IXMLTEndereco::Set_xMun},
    {u"CEP", &IXMLTEndereco::Get_CEP, &IXMLTEndereco::Set_CEP},
};

inline constexpr std::size_t responseFieldCount =
    std::size(rootFields) + std::size(infConsFields) + std::size(infCadFields) + std::size(enderFields);
static_assert(responseFieldCount == 33);

}  // namespace retConsCad_v200
