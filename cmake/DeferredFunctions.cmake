# Forwarding entries for functions of libraries loaded on first use (x86-64 only).
#
# brindleaf_deferred_functions(LIST OUTPUT) reads "soname symbol" lines from LIST and writes the C++
# source OUTPUT. For every symbol it defines a hidden function of that name that jumps through a
# slot. The slot first leads to brindleafResolveDeferred (core/base/deferred_library.cpp), which
# loads the library, finds the real function, stores it in the slot and continues there with the
# caller's registers untouched; later calls cost one indirect jump. Being hidden, the entries serve
# the core's own calls only: other users of the libraries in the same process never see them.
# Entries need no signatures, so C++ functions (constructors and destructors included) forward
# like C ones.
function(brindleaf_deferred_functions LIST OUTPUT)
  file(STRINGS ${LIST} lines REGEX "^[^#]")
  set(sonames "")
  set(entries "")
  set(records "")
  set(names "")
  set(index 0)
  foreach(line ${lines})
    if(NOT line MATCHES "^([^ ]+) +([A-Za-z_][A-Za-z0-9_]*)$")
      message(FATAL_ERROR "${LIST}: not a \"soname symbol\" line: ${line}")
    endif()
    set(soname ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    list(FIND sonames ${soname} library)
    if(library EQUAL -1)
      list(LENGTH sonames library)
      list(APPEND sonames ${soname})
    endif()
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
  set(library 0)
  foreach(soname ${sonames})
    string(APPEND strings ".Lsoname${library}:\n    .asciz \"${soname}\"\n")
    math(EXPR library "${library} + 1")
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
    "// Made by cmake/DeferredFunctions.cmake from ${LIST}: do not edit.\n"
    "asm(R\"asm(\n"
    "    .text\n${resolve}${entries}"
    "    .data\n    .p2align 3\n${records}"
    "    .section .rodata\n${strings}${names}"
    "    .text\n"
    ")asm\");\n")
  # Written only when it changes, so that a new configure run rebuilds nothing.
  set(old "")
  if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${OUTPUT} "${content}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LIST})
endfunction()
