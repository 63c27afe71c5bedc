# Forwarding entries for functions of libraries loaded on first use (x86-64 only).
#
# brindleaf_defer_functions(TARGET OBJECTS LIBRARIES...) compiles into the shared library TARGET a
# forwarding entry for every function of LIBRARIES (imported targets) that the objects of the object
# library OBJECTS call. The list is not kept by hand: a build step runs this file as a script once
# the objects are compiled, reads their undefined symbols (nm -u) and the functions the libraries
# export (nm -D --defined-only), and writes the entries' source.
#
# For every such function the source defines a hidden function of that name that jumps through a
# slot. The slot first leads to brindleafResolveDeferred (core/base/deferred_library.cpp), which
# loads the library, finds the real function, stores it in the slot and continues there with the
# caller's registers untouched; later calls cost one indirect jump. Being hidden, the entries serve
# the core's own calls only: other users of the libraries in the same process never see them.
# Entries need no signatures, so C++ functions (constructors and destructors included) forward
# like C ones. Only functions can wait: a reference to a library's data (a vtable or type
# information, as an inline constructor or a class derived from a library's class makes) fails the
# build, naming the symbol.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  function(brindleaf_defer_functions TARGET OBJECTS)
    foreach(tool NM OBJDUMP)
      if(NOT CMAKE_${tool})
        message(FATAL_ERROR "Loading libraries on first use needs ${tool} (binutils): install binutils "
          "(scripts/install-deps).")
      endif()
    endforeach()
    set(libraries "")
    foreach(library ${ARGN})
      get_target_property(type ${library} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        # pkg-config targets: the libraries' full paths.
        list(APPEND libraries "$<FILTER:$<TARGET_PROPERTY:${library},INTERFACE_LINK_LIBRARIES>,INCLUDE,^/>")
      else()
        list(APPEND libraries "$<TARGET_LINKER_FILE:${library}>")
      endif()
    endforeach()
    set(dir ${CMAKE_CURRENT_BINARY_DIR})
    # Both lists are rewritten only when they change.
    file(GENERATE OUTPUT ${dir}/deferred_objects.txt
      CONTENT "$<JOIN:$<TARGET_OBJECTS:${OBJECTS}>,\n>\n")
    file(GENERATE OUTPUT ${dir}/deferred_libraries.txt CONTENT "$<JOIN:${libraries},\n>\n")
    add_custom_command(OUTPUT ${dir}/deferred_functions.cpp
      COMMAND ${CMAKE_COMMAND} -DOBJECTS=${dir}/deferred_objects.txt
        -DLIBRARIES=${dir}/deferred_libraries.txt -DOUTPUT=${dir}/deferred_functions.cpp
        -DNM=${CMAKE_NM} -DOBJDUMP=${CMAKE_OBJDUMP} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
      DEPENDS $<TARGET_OBJECTS:${OBJECTS}> ${libraries} ${dir}/deferred_objects.txt
        ${dir}/deferred_libraries.txt ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
      COMMENT "Finding the functions of libraries loaded on first use"
      COMMAND_EXPAND_LISTS VERBATIM)
    target_sources(${TARGET} PRIVATE ${dir}/deferred_functions.cpp)
  endfunction()
  return()
endif()

# Script mode: OBJECTS and LIBRARIES name files listing one path a line; OUTPUT is the source to write.
file(STRINGS ${OBJECTS} objects)
file(STRINGS ${LIBRARIES} libraries)

# Every function the libraries export, by name: "soname_<name>" holds the library's index, and
# "data_<name>" the type letter of exported data.
set(sonames "")
set(library 0)
foreach(path ${libraries})
  execute_process(COMMAND ${OBJDUMP} -p ${path} OUTPUT_VARIABLE headers RESULT_VARIABLE failed
    ERROR_VARIABLE error)
  if(failed OR NOT headers MATCHES "\n *SONAME +([^\n ]+)")
    message(FATAL_ERROR "Cannot read the soname of ${path}: ${error}")
  endif()
  list(APPEND sonames ${CMAKE_MATCH_1})
  execute_process(COMMAND ${NM} -D --defined-only -P ${path} OUTPUT_VARIABLE exported
    RESULT_VARIABLE failed ERROR_VARIABLE error)
  if(failed)
    message(FATAL_ERROR "Cannot read the symbols of ${path}: ${error}")
  endif()
  string(REGEX MATCHALL "[^\n]+" exported "${exported}")
  foreach(line ${exported})
    # "name[@version] type value size"; T, W and i are functions, the others data.
    if(line MATCHES "^([^@ ]+)[^ ]* ([A-Za-z]) ")
      set(name ${CMAKE_MATCH_1})
      if(NOT DEFINED soname_${name} AND NOT DEFINED data_${name})
        if(CMAKE_MATCH_2 MATCHES "^[TWi]$")
          set(soname_${name} ${library})
        elseif(NOT CMAKE_MATCH_2 STREQUAL "A")
          set(data_${name} "${library}")
        endif()
      endif()
    endif()
  endforeach()
  math(EXPR library "${library} + 1")
endforeach()

# The objects' undefined symbols, without those another object of the core defines.
execute_process(COMMAND ${NM} -P -g ${objects} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed
  ERROR_VARIABLE error)
if(failed)
  message(FATAL_ERROR "Cannot read the symbols of the core's objects: ${error}")
endif()
string(REGEX MATCHALL "[^\n]+" symbols "${symbols}")
set(undefined "")
set(object "")
foreach(line ${symbols})
  if(line MATCHES "^(.+\\.o):$")
    set(object ${CMAKE_MATCH_1})
  elseif(line MATCHES "^([^ ]+) ([Uw])")
    list(APPEND undefined ${CMAKE_MATCH_1})
    if(NOT DEFINED user_${CMAKE_MATCH_1})
      set(user_${CMAKE_MATCH_1} ${object})
    endif()
  elseif(line MATCHES "^([^ ]+) ")
    set(defined_${CMAKE_MATCH_1} 1)
  endif()
endforeach()
list(REMOVE_DUPLICATES undefined)
list(SORT undefined)

set(functions "")
set(errors "")
foreach(name ${undefined})
  if(DEFINED defined_${name})
    continue()
  endif()
  if(DEFINED soname_${name})
    list(APPEND functions ${name})
  elseif(DEFINED data_${name})
    list(GET sonames ${data_${name}} soname)
    set(readable "")
    find_program(CXXFILT c++filt)
    if(CXXFILT)
      execute_process(COMMAND ${CXXFILT} ${name} OUTPUT_VARIABLE readable OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    if(readable AND NOT readable STREQUAL name)
      set(readable " (${readable})")
    else()
      set(readable "")
    endif()
    string(APPEND errors "  ${name}${readable}, in ${soname}, used by ${user_${name}}\n")
  endif()
endforeach()
if(errors)
  message(FATAL_ERROR "The core refers to data of libraries it loads on first use:\n${errors}"
    "Only functions can wait until a library is loaded; data (a vtable or type information, as an "
    "inline constructor or a class derived from a library's class makes, or a variable) must be "
    "there when the core is loaded. Call one of the library's functions instead (an out-of-line "
    "constructor, say).")
endif()

set(entries "")
set(records "")
set(names "")
set(index 0)
set(used_libraries "")
foreach(name ${functions})
  set(library ${soname_${name}})
  list(APPEND used_libraries ${library})
  string(APPEND entries
    "    .globl ${name}\n"
    "    .hidden ${name}\n"
    "    .type ${name}, @function\n"
    "    .p2align 4\n"
    "${name}:\n"
    "    endbr64\n"
    "    jmp *.Lrecord${index}(%rip)\n"
    ".Lresolve${index}:\n"
    "    endbr64\n"
    "    leaq .Lrecord${index}(%rip), %r11\n"
    "    jmp .Lresolve\n"
    "    .size ${name}, .-${name}\n")
  string(APPEND records
    ".Lrecord${index}:\n"
    "    .quad .Lresolve${index}, .Lsoname${library}, .Lname${index}\n")
  string(APPEND names ".Lname${index}:\n    .asciz \"${name}\"\n")
  math(EXPR index "${index} + 1")
endforeach()
set(strings "")
list(REMOVE_DUPLICATES used_libraries)
list(SORT used_libraries COMPARE NATURAL)
foreach(library ${used_libraries})
  list(GET sonames ${library} soname)
  string(APPEND strings ".Lsoname${library}:\n    .asciz \"${soname}\"\n")
endforeach()

# The common path of a first call: %r11 holds the function's record. Every register that may
# carry an argument (%rax: the number of vector registers of a variadic call) is kept.
string(CONCAT resolve
  "    .p2align 4\n"
  ".Lresolve:\n"
  "    .cfi_startproc\n"
  "    pushq %rbp\n"
  "    .cfi_def_cfa_offset 16\n"
  "    .cfi_offset %rbp, -16\n"
  "    movq %rsp, %rbp\n"
  "    .cfi_def_cfa_register %rbp\n"
  "    pushq %rdi\n    pushq %rsi\n    pushq %rdx\n    pushq %rcx\n    pushq %r8\n    pushq %r9\n    pushq %rax\n"
  "    subq $136, %rsp\n")
foreach(register RANGE 7)
  math(EXPR offset "${register} * 16")
  string(APPEND resolve "    movdqu %xmm${register}, ${offset}(%rsp)\n")
endforeach()
string(APPEND resolve "    movq %r11, %rdi\n    call brindleafResolveDeferred\n    movq %rax, %r11\n")
foreach(register RANGE 7)
  math(EXPR offset "${register} * 16")
  string(APPEND resolve "    movdqu ${offset}(%rsp), %xmm${register}\n")
endforeach()
string(APPEND resolve
  "    addq $136, %rsp\n"
  "    popq %rax\n    popq %r9\n    popq %r8\n    popq %rcx\n    popq %rdx\n    popq %rsi\n    popq %rdi\n"
  "    popq %rbp\n"
  "    .cfi_def_cfa %rsp, 8\n"
  "    jmp *%r11\n"
  "    .cfi_endproc\n")

string(CONCAT content
  "// Made by cmake/DeferredFunctions.cmake from the core's undefined symbols: do not edit.\n"
  "asm(R\"asm(\n"
  "    .text\n${resolve}${entries}"
  "    .data\n    .p2align 3\n${records}"
  "    .section .rodata\n${strings}${names}"
  "    .text\n"
  ")asm\");\n")
# Written only when it changes, so that a change that calls no new function recompiles nothing more.
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUTPUT} "${content}")
endif()
