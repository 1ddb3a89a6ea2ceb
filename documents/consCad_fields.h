// The text values of a request, in the order of the request tab's rows: the
// root's versao and the five of infCons. Each names its attribute (or
// element), the getter that reads it and the setter that writes it; the
// names are also the tab's row keys.
#pragma once

#include "documents/consCad_v200.h"
#include "documents/text_field.h"

namespace consCad_v200 {

template <class Node>
using RequestField = TextField<Node>;

inline constexpr RequestField<IXMLTConsCad> rootFields[] = {
    {u"versao", &IXMLTConsCad::Get_versao, &IXMLTConsCad::Set_versao},
};

inline constexpr RequestField<IXMLInfCons> infConsFields[] = {
    {u"xServ", &IXMLInfCons::Get_xServ, &IXMLInfCons::Set_xServ},
    {u"UF", &IXMLInfCons::Get_UF, &IXMLInfCons::Set_UF},
    {u"IE", &IXMLInfCons::Get_IE, &IXMLInfCons::Set_IE},
    {u"CNPJ", &IXMLInfCons::Get_CNPJ, &IXMLInfCons::Set_CNPJ},
    {u"CPF", &IXMLInfCons::Get_CPF, &IXMLInfCons::Set_CPF},
};

}  // namespace consCad_v200
