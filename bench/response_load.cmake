# Loading a response and the reads of the response tab, beside libxml2's own
# parse of the same file.
add_executable(response_load_bench ${CMAKE_CURRENT_LIST_DIR}/response_load_bench.cpp)
target_include_directories(response_load_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(response_load_bench PRIVATE documents bench_heap_count benchmark::benchmark)
