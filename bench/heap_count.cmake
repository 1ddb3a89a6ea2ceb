# The heap counter that the document benchmarks share.
add_library(bench_heap_count OBJECT ${CMAKE_CURRENT_LIST_DIR}/heap_count.cpp)
target_include_directories(bench_heap_count PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_heap_count PRIVATE PkgConfig::LIBXML2)
