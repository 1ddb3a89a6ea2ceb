# Start-up of the program beside its form alone and beside a bare Qt window:
# the benchmark, and the three programs whose starts it times (the form
# alone and the bare window linked with Qt alone).
if(WITH_QT)
  # The form alone is built from a copy of the window's own form, made anew
  # whenever app/Unit1.ui changes, so that it always follows the real layout:
  # each widget class of ours becomes the Qt class it extends (as the form's
  # list of custom widgets says), and the form's class is renamed so that its
  # generated code cannot clash with the window's.
  set(window_ui ${PROJECT_SOURCE_DIR}/app/Unit1.ui)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${window_ui})
  file(READ ${window_ui} form)
  string(REGEX MATCH "<customwidgets>.*</customwidgets>" custom_widgets "${form}")
  string(REGEX MATCHALL "<class>[A-Za-z0-9_]+</class>[ \t\r\n]*<extends>[A-Za-z0-9_]+</extends>"
         custom_widgets "${custom_widgets}")
  foreach(custom IN LISTS custom_widgets)
    string(REGEX REPLACE "<class>([A-Za-z0-9_]+)</class>.*" "\\1" ours "${custom}")
    string(REGEX REPLACE ".*<extends>([A-Za-z0-9_]+)</extends>" "\\1" plain "${custom}")
    string(REPLACE "class=\"${ours}\"" "class=\"${plain}\"" form "${form}")
  endforeach()
  string(REGEX REPLACE "<customwidgets>.*</customwidgets>" "" form "${form}")
  string(REPLACE "<class>TForm1</class>" "<class>FormAlone</class>" form "${form}")
  if(NOT form MATCHES "<class>FormAlone</class>")
    message(FATAL_ERROR "app/Unit1.ui: no form class TForm1 to make the form alone of")
  endif()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/form_alone.ui.new "${form}")
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/form_alone.ui.new ${CMAKE_CURRENT_BINARY_DIR}/form_alone.ui COPYONLY)
  qt_wrap_ui(form_alone_header ${CMAKE_CURRENT_BINARY_DIR}/form_alone.ui)
  add_library(bench_form_alone OBJECT ${CMAKE_CURRENT_LIST_DIR}/form_alone.cpp ${form_alone_header})
  target_include_directories(bench_form_alone PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(bench_form_alone PUBLIC Qt6::Widgets)

  add_executable(startup_child_program ${CMAKE_CURRENT_LIST_DIR}/startup_child.cpp)
  target_compile_definitions(startup_child_program PRIVATE STARTUP_PROGRAM)
  target_link_libraries(startup_child_program PRIVATE app_window)
  add_executable(startup_child_form_alone ${CMAKE_CURRENT_LIST_DIR}/startup_child.cpp)
  target_compile_definitions(startup_child_form_alone PRIVATE STARTUP_FORM_ALONE)
  target_include_directories(startup_child_form_alone PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(startup_child_form_alone PRIVATE bench_form_alone Qt6::Widgets)
  add_executable(startup_child_bare ${CMAKE_CURRENT_LIST_DIR}/startup_child.cpp)
  target_include_directories(startup_child_bare PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(startup_child_bare PRIVATE Qt6::Widgets)

  add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
  target_compile_definitions(startup_bench PRIVATE
    STARTUP_CHILD_PROGRAM="$<TARGET_FILE:startup_child_program>"
    STARTUP_CHILD_FORM_ALONE="$<TARGET_FILE:startup_child_form_alone>"
    STARTUP_CHILD_BARE="$<TARGET_FILE:startup_child_bare>")
  target_link_libraries(startup_bench PRIVATE app_window bench_form_alone benchmark::benchmark)
  add_dependencies(startup_bench startup_child_program startup_child_form_alone startup_child_bare)
endif()
