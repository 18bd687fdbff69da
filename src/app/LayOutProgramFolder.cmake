# Copies the game's data into the program folder and puts the settings template there if missing.
if(EXISTS ${SRC})
  file(COPY ${SRC}/ DESTINATION ${DST})
endif()
if(NOT EXISTS ${INI_DST})
  file(COPY_FILE ${INI_SRC} ${INI_DST})
endif()
