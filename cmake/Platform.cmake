# Platform code lives in twins beside one header: Name_posix.cpp and Name_win.cpp. The globs
# take both; this keeps the one for the platform being built.
function(integrador_platform_sources list_var)
  if(WIN32)
    list(FILTER ${list_var} EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER ${list_var} EXCLUDE REGEX "_win\\.cpp$")
  endif()
  set(${list_var} ${${list_var}} PARENT_SCOPE)
endfunction()
