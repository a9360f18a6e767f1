# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# Writes grolt's manual page from grolt's own help: "grolt help", then "grolt help COMMAND" for
# every command it lists and "grolt COMMAND SUB --help" for a command's own commands. The page
# says what the program says, so the two cannot part.
#   cmake -DGROLT=path/to/grolt -DVERSION=1.2.0 -DOUT=grolt.1 -P ManPage.cmake
foreach(variable GROLT VERSION OUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "ManPage.cmake needs -D${variable}=...")
  endif()
endforeach()

function(grolt_help out_var)
  execute_process(COMMAND ${GROLT} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " words "${ARGN}")
    message(FATAL_ERROR "grolt ${words} failed (${status}): ${error}")
  endif()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# The names listed under "Subcommands:" in a help text.
function(grolt_commands out_var text)
  set(names "")
  set(inside FALSE)
  string(REPLACE "\n" ";" lines "${text}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Subcommands:")
      set(inside TRUE)
    elseif(inside AND line MATCHES "^  ([a-z][a-z0-9-]*)")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(inside AND NOT line MATCHES "^ ")
      set(inside FALSE)
    endif()
  endforeach()
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

# Help text as preformatted roff: backslashes and the leading dots and quotes roff would read as
# requests are escaped, and an option's dashes are minus signs.
function(grolt_roff out_var text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|[] ,[|(=-])-" "\\1\\\\-" text "${text}")
  string(REGEX REPLACE "(^|[] ,[|(=-])-" "\\1\\\\-" text "${text}")
  string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" text "\n${text}")
  string(REGEX REPLACE "^\n" "" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${out_var} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

grolt_help(top help)
string(REGEX MATCH "^[^\n]*" summary "${top}")
string(REGEX REPLACE "\\.$" "" summary "${summary}")
grolt_roff(top_roff "${top}")

set(page ".\\\" Written by ManPage.cmake from grolt's help; edit the help, not this page.\n")
string(APPEND page ".TH GROLT 1 \"\" \"Grolt-S ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\ngrolt \\- ${summary}\n")
string(APPEND page ".SH SYNOPSIS\n.B grolt\n[\\fIOPTIONS\\fR]\n\\fICOMMAND\\fR ...\n")
string(APPEND page ".SH DESCRIPTION\n")
string(APPEND page "grolt loads the Grolt-S plug-in module, as a host does, and renders sound files through "
  "it, shows its parameters and factory presets, decodes saved settings and draws its editor.\n"
  "Each command's help follows, as \\fBgrolt help\\fR \\fICOMMAND\\fR prints it.\n")
string(APPEND page ".PP\n${top_roff}")
string(APPEND page ".SH COMMANDS\n")
grolt_commands(commands "${top}")
foreach(command IN LISTS commands)
  if(command STREQUAL "help")
    continue()
  endif()
  grolt_help(text help ${command})
  grolt_roff(roff "${text}")
  string(APPEND page ".SS grolt ${command}\n${roff}")
  grolt_commands(subcommands "${text}")
  foreach(subcommand IN LISTS subcommands)
    grolt_help(text ${command} ${subcommand} --help)
    grolt_roff(roff "${text}")
    string(APPEND page ".SS grolt ${command} ${subcommand}\n${roff}")
  endforeach()
endforeach()
string(APPEND page ".SH EXIT STATUS\n.TP\n0\nThe command did what it was asked.\n.TP\n1\n"
  "Bad input: an unknown command, option, parameter or value, or a file that cannot be read.\n.TP\n2\n"
  "The processing failed: the plug-in could not be loaded or run, or an output, standard output "
  "too, could not be written; an older file of the same name is left as it was.\n.TP\n141\n"
  "A reader of standard output went away while SIGPIPE was ignored; otherwise grolt ends quietly by "
  "SIGPIPE, which a shell reports as 141 too.\n.TP\n128+N\nStopped by signal N, its unfinished "
  "files removed first. SIGKILL cannot be caught: it leaves a hidden \\fI.NAME.grolt\\-XXXXXX\\fR "
  "beside each output being written.\n"
  ".PP\nThe reason is one line on standard error.\n")
string(APPEND page ".SH FILES\n.TP\n.I ../lib/grolt\\-s/Grolt\\-S.aaxplugin\n"
  "The plug-in module, found from the folder of the grolt program itself, so a moved installation "
  "still finds it; \\fB\\-\\-plugin\\fR names another.\n")
string(APPEND page ".SH SEE ALSO\n.BR lv2ls (1),\n.BR jalv (1)\n")

# Written under another name first, so a failed run leaves no half page behind.
file(WRITE "${OUT}.tmp" "${page}")
file(RENAME "${OUT}.tmp" "${OUT}")
