#pragma once

// The namespace of the standard's schemas, for the request and the response.
inline constexpr char16_t NFeNamespaceURI[] = u"http://www.portalfiscal.inf.br/nfe";
