# Start-up of the main window beside a bare Qt window: the benchmark, and the
# two programs whose starts it times (the bare one linked with Qt alone).
if(WITH_QT)
  add_executable(startup_child_form ${CMAKE_CURRENT_LIST_DIR}/startup_child.cpp)
  target_compile_definitions(startup_child_form PRIVATE STARTUP_MAIN_WINDOW)
  target_link_libraries(startup_child_form PRIVATE app_window)
  add_executable(startup_child_bare ${CMAKE_CURRENT_LIST_DIR}/startup_child.cpp)
  target_include_directories(startup_child_bare PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(startup_child_bare PRIVATE Qt6::Widgets)

  add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
  target_compile_definitions(startup_bench PRIVATE
    STARTUP_CHILD_FORM="$<TARGET_FILE:startup_child_form>"
    STARTUP_CHILD_BARE="$<TARGET_FILE:startup_child_bare>")
  target_link_libraries(startup_bench PRIVATE app_window benchmark::benchmark)
  add_dependencies(startup_bench startup_child_form startup_child_bare)
endif()
