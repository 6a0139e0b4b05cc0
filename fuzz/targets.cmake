# The fuzz targets, what each links, and the sources they share; read by fuzz/ (libFuzzer) and by
# the corpus replay test (plain build).
set(VANTOR_FUZZ_TARGETS
  fuzz_generator_run fuzz_compiled_screen fuzz_field_editor fuzz_selector_form fuzz_menu fuzz_key_script)
set(VANTOR_FUZZ_SUPPORT
  ${CMAKE_SOURCE_DIR}/fuzz/fuzz_support.cpp ${CMAKE_SOURCE_DIR}/fuzz/fuzz_generator.cpp)
set(VANTOR_FUZZ_LIBS_fuzz_generator_run vantor_generator)
set(VANTOR_FUZZ_LIBS_fuzz_compiled_screen vantor_generator)
set(VANTOR_FUZZ_LIBS_fuzz_field_editor vantor_generator)
set(VANTOR_FUZZ_LIBS_fuzz_selector_form vantor_selector vantor_generator)
set(VANTOR_FUZZ_LIBS_fuzz_menu vantor_menu vantor_generator)
set(VANTOR_FUZZ_LIBS_fuzz_key_script vantor_generator)
