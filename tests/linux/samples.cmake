# The committed samples are what their generator writes, and zda-dump analyses every one of them.
if(TARGET zda-dump)
  find_program(ZDA_PYTHON3 python3)
  if(ZDA_PYTHON3)
    add_test(NAME samples.match_their_generator
             COMMAND ${ZDA_PYTHON3} ${PROJECT_SOURCE_DIR}/samples/make_samples.py --check)
  endif()
  file(GLOB zda_samples CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/samples/*.tga ${PROJECT_SOURCE_DIR}/samples/*.ras)
  add_test(NAME samples.zda_dump_analyses_them COMMAND zda-dump --lang en ${zda_samples})
endif()
