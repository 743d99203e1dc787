# The committed samples are what their generator writes, and zda-dump analyses every one of them.
if(TARGET zda-dump)
  find_program(ZDA_PYTHON3 python3)
  if(ZDA_PYTHON3)
    add_test(NAME samples.match_their_generator
             COMMAND ${ZDA_PYTHON3} ${PROJECT_SOURCE_DIR}/samples/make_samples.py --check)
  endif()
  set(zda_samples ${PROJECT_SOURCE_DIR}/samples/sample.tga ${PROJECT_SOURCE_DIR}/samples/sample.ras)
  add_test(NAME samples.zda_dump_analyses_them COMMAND zda-dump --lang en ${zda_samples})
endif()
