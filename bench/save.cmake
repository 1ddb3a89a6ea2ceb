# Saving a request and large responses, beside libxml2's own writer.
add_executable(save_bench ${CMAKE_CURRENT_LIST_DIR}/save_bench.cpp)
target_include_directories(save_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(save_bench PRIVATE documents benchmark::benchmark PkgConfig::LIBXML2)
