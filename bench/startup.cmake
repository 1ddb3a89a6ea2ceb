# Start-up of the main window beside a bare Qt window.
if(WITH_QT)
  add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
  target_link_libraries(startup_bench PRIVATE app_window benchmark::benchmark)
endif()
