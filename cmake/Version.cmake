# The build number the about box shows: the fourth field of the project's
# version, as a decimal number (0 when the version has none). Leading zeros
# are dropped, so that the number never reaches the compiler as an octal
# literal ("08" would not compile, "010" would mean 8).
function(pelto_build_number out tweak)
  if(tweak STREQUAL "")
    set(number 0)
  elseif(tweak MATCHES "^[0-9]+$")
    string(REGEX REPLACE "^0+([0-9])" "\\1" number "${tweak}")
  else()
    message(FATAL_ERROR "The build number '${tweak}' is not a number")
  endif()
  set(${out} ${number} PARENT_SCOPE)
endfunction()
