# Writes one of docs/ as a page of the site: cmake -DINPUT=docs/tour.md -DOUTPUT=tour.html -P this.
# It knows what those pages use and no more: # and ## headings, paragraphs, "- " items,
# ``` blocks, images, links (a .md beside it becomes its .html), `code` and **bold**.
file(READ ${INPUT} text)
string(REPLACE "&" "&amp;" text "${text}")
string(REPLACE "<" "&lt;" text "${text}")
string(REPLACE ">" "&gt;" text "${text}")
# A semicolon would split CMake's list of lines, and a bracket keep it from splitting.
# They stand in as @SEMICOLON@, @LB@ and @RB@ until the page is written.
string(REPLACE ";" "@SEMICOLON@" text "${text}")
string(REPLACE "[" "@LB@" text "${text}")
string(REPLACE "]" "@RB@" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

function(inline text out)
  set(code "`([^`]+)`")
  set(image "!@LB@([^@]*)@RB@\\(([^)]*)\\)")
  set(link "@LB@([^@]*)@RB@\\(([^):]*)\\.md\\)")
  set(other_link "@LB@([^@]*)@RB@\\(([^)]*)\\)")
  string(REGEX REPLACE "${image}" "<img src=\"\\2\" alt=\"\\1\" title=\"\\1\">" text "${text}")
  string(REGEX REPLACE "${link}" "<a href=\"\\2.html\">\\1</a>" text "${text}")
  string(REGEX REPLACE "${other_link}" "<a href=\"\\2\">\\1</a>" text "${text}")
  string(REGEX REPLACE "${code}" "<code>\\1</code>" text "${text}")
  string(REGEX REPLACE "\\*\\*([^*]+)\\*\\*" "<b>\\1</b>" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(body "")
set(title "")
set(block "")       # the paragraph or item being gathered
set(block_tag "")   # p or li
set(in_list FALSE)
set(in_code FALSE)
macro(flush)
  if(NOT block STREQUAL "")
    inline("${block}" block)
    string(APPEND body "<${block_tag}>${block}</${block_tag}>\n")
  endif()
  set(block "")
endmacro()
macro(end_list)
  if(in_list)
    string(APPEND body "</ul>\n")
    set(in_list FALSE)
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^```")
    flush()
    end_list()
    if(in_code)
      string(APPEND body "</code></pre>\n")
      set(in_code FALSE)
    else()
      string(APPEND body "<pre><code>")
      set(in_code TRUE)
    endif()
  elseif(in_code)
    string(APPEND body "${line}\n")
  elseif(line STREQUAL "")
    flush()
  elseif(line MATCHES "^(#+) (.*)$")
    flush()
    end_list()
    string(LENGTH "${CMAKE_MATCH_1}" level)
    set(heading "${CMAKE_MATCH_2}")
    if(title STREQUAL "")
      set(title "${heading}")
    endif()
    inline("${heading}" heading)
    string(APPEND body "<h${level}>${heading}</h${level}>\n")
  elseif(line MATCHES "^- (.*)$")
    flush()
    if(NOT in_list)
      string(APPEND body "<ul>\n")
      set(in_list TRUE)
    endif()
    set(block "${CMAKE_MATCH_1}")
    set(block_tag li)
  else()
    if(block STREQUAL "")
      if(NOT line MATCHES "^  ")
        end_list()
      endif()
      if(in_list)
        set(block_tag li)
      else()
        set(block_tag p)
      endif()
      string(STRIP "${line}" block)
    else()
      string(STRIP "${line}" line)
      string(APPEND block "\n${line}")
    endif()
  endif()
endforeach()
flush()
end_list()
string(REPLACE "@SEMICOLON@" ";" body "${body}")
string(REPLACE "@LB@" "[" body "${body}")
string(REPLACE "@RB@" "]" body "${body}")
string(REPLACE "@SEMICOLON@" ";" title "${title}")

file(WRITE ${OUTPUT} "<!doctype html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>${title}</title>
<link rel=\"stylesheet\" href=\"style.css\">
<link rel=\"icon\" href=\"favicon.ico\">
</head>
<body class=\"doc\">
<p><a href=\"index.html\">VGA demos</a></p>
${body}</body>
</html>
")
