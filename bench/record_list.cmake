# Reading every record through the record list, beside walking the same tree
# with libxml2 directly.
add_executable(record_list_bench ${CMAKE_CURRENT_LIST_DIR}/record_list_bench.cpp)
target_include_directories(record_list_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(record_list_bench PRIVATE documents bench_heap_count benchmark::benchmark)
