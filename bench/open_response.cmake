# The response tab's "Abrir" of a large response, beside libxml2's own parse.
if(WITH_QT)
  add_executable(open_response_bench ${CMAKE_CURRENT_LIST_DIR}/open_response_bench.cpp)
  target_include_directories(open_response_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(open_response_bench PRIVATE app_window benchmark::benchmark PkgConfig::LIBXML2)
endif()
