# JUCE 7.0.5's Linux windows keep a vertical-blank timer at the display's rate
# for as long as they exist, idle or minimised: about 60 wake-ups a second
# with nothing to paint. juce_gui_basics is compiled from a copy of its module
# in the build tree, with juce_linux_Windowing.cpp patched
# (patches/juce_linux_Windowing.patch): the timer runs while the window has
# something to paint and stops while it is minimised or hidden. Debian's JUCE
# is GPL, as Ledra is; the README says what the patch changes.
set(LEDRA_JUCE_PATCH ${PROJECT_SOURCE_DIR}/patches/juce_linux_Windowing.patch)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LEDRA_JUCE_PATCH})

get_target_property(ledra_gui_sources juce_gui_basics INTERFACE_SOURCES)
set(ledra_gui_cpp ${ledra_gui_sources})
list(FILTER ledra_gui_cpp INCLUDE REGEX "/juce_gui_basics/juce_gui_basics\\.cpp$")
list(LENGTH ledra_gui_cpp ledra_found)
if(NOT ledra_found EQUAL 1)
  message(FATAL_ERROR "JUCE's juce_gui_basics.cpp is not among the module's sources (${ledra_gui_sources}): the vertical-blank patch cannot be applied")
endif()
get_filename_component(ledra_gui_module ${ledra_gui_cpp} DIRECTORY)

set(ledra_patched_root ${CMAKE_BINARY_DIR}/juce-patched)
set(ledra_patched_module ${ledra_patched_root}/juce_gui_basics)
file(SHA256 ${LEDRA_JUCE_PATCH} ledra_patch_hash)
set(ledra_patch_stamp "${ledra_gui_module} ${ledra_patch_hash}")
set(ledra_stamp_file ${ledra_patched_root}/stamp)
set(ledra_old_stamp "")
if(EXISTS ${ledra_stamp_file})
  file(READ ${ledra_stamp_file} ledra_old_stamp)
endif()

if(NOT ledra_old_stamp STREQUAL ledra_patch_stamp)
  file(REMOVE_RECURSE ${ledra_patched_root})
  file(MAKE_DIRECTORY ${ledra_patched_root})
  file(COPY ${ledra_gui_module} DESTINATION ${ledra_patched_root})
  find_program(LEDRA_PATCH_PROGRAM patch REQUIRED)
  execute_process(COMMAND ${LEDRA_PATCH_PROGRAM} --batch --forward -p1 -d ${ledra_patched_module} -i ${LEDRA_JUCE_PATCH}
                  RESULT_VARIABLE ledra_patch_result OUTPUT_VARIABLE ledra_patch_output ERROR_VARIABLE ledra_patch_output)
  if(NOT ledra_patch_result EQUAL 0)
    message(FATAL_ERROR "The vertical-blank patch does not apply to ${ledra_gui_module}:\n${ledra_patch_output}")
  endif()
  file(WRITE ${ledra_stamp_file} "${ledra_patch_stamp}")
endif()

list(TRANSFORM ledra_gui_sources REPLACE "^${ledra_gui_module}/" "${ledra_patched_module}/")
set_property(TARGET juce_gui_basics PROPERTY INTERFACE_SOURCES ${ledra_gui_sources})
