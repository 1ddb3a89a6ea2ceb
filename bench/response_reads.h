// The reads that the response tab's "Abrir" makes of a loaded response, for
// the benchmarks that compare against it: the fields of the tab's table
// (documents/retConsCad_fields.h) in its order, each read walking from the
// root as the tab does.
#pragma once

#include "documents/retConsCad_fields.h"

#include <benchmark/benchmark.h>

namespace benchreads {

using namespace retConsCad_v200;

// The 23 reads of record 0 and its address.
inline void readRecord0(const Ref<IXMLTRetConsCad>& root) {
  for (const auto& field : infCadFields)
    benchmark::DoNotOptimize(field.readFrom(*root->Get_infCons()->Get_infCad()->Get_Item(0)));
  for (const auto& field : enderFields)
    benchmark::DoNotOptimize(field.readFrom(*root->Get_infCons()->Get_infCad()->Get_Item(0)->Get_ender()));
}

// All 33.
inline void readResponseTab(const Ref<IXMLTRetConsCad>& root) {
  for (const auto& field : rootFields) benchmark::DoNotOptimize(field.readFrom(*root));
  for (const auto& field : infConsFields) benchmark::DoNotOptimize(field.readFrom(*root->Get_infCons()));
  readRecord0(root);
}

}  // namespace benchreads
