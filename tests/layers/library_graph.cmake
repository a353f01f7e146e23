# cmake -DLINKS=file -P library_graph.cmake: checks the graph of the
# project's libraries that tests/layers/CMakeLists.txt wrote (one line per
# library: its name, then the libraries it links). The graph must have no
# circle, and no library may reach, through its links, a layer above it.
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${LINKS} lines)
set(nodes)
foreach(line IN LISTS lines)
  string(REPLACE " " ";" fields "${line}")
  list(POP_FRONT fields node)
  list(APPEND nodes ${node})
  set(links_${node} ${fields})
endforeach()

# Peel off libraries whose links are all peeled already; what stays is on
# a circle (or leads into one).
set(remaining ${nodes})
set(peeled)
set(progress TRUE)
while(remaining AND progress)
  set(progress FALSE)
  foreach(node IN LISTS remaining)
    set(ready TRUE)
    foreach(link IN LISTS links_${node})
      if(NOT link IN_LIST peeled)
        set(ready FALSE)
      endif()
    endforeach()
    if(ready)
      list(APPEND peeled ${node})
      list(REMOVE_ITEM remaining ${node})
      set(progress TRUE)
    endif()
  endforeach()
endwhile()
set(faults)
if(remaining)
  list(JOIN remaining ", " circle)
  list(APPEND faults "the links go round in a circle among: ${circle}")
endif()

# Layers below may not reach the layers above: LOWER|UPPER.
set(forbidden
  "platform|console" "platform|frontends" "platform|frontends_launcher"
  "console|frontends" "console|frontends_join" "console|frontends_launcher"
  "starter_core|frontends" "starter_core|frontends_join" "starter_core|frontends_launcher"
  "installer_core|frontends" "installer_core|frontends_launcher"
  "frontends|frontends_launcher" "frontends|frontends_web" "frontends|frontends_window"
  "frontends|console" "frontends_join|frontends" "frontends_web|frontends_launcher"
  "frontends_window|frontends_launcher")
foreach(pair IN LISTS forbidden)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 lower)
  list(GET pair 1 upper)
  if(NOT lower IN_LIST nodes OR NOT upper IN_LIST nodes)
    continue()
  endif()
  set(reached)
  set(pending ${links_${lower}})
  while(pending)
    list(POP_FRONT pending node)
    if(NOT node IN_LIST reached)
      list(APPEND reached ${node})
      list(APPEND pending ${links_${node}})
    endif()
  endwhile()
  if(upper IN_LIST reached)
    list(APPEND faults "${lower} reaches ${upper} through its links")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n" faults)
  message(FATAL_ERROR "${faults}")
endif()
list(LENGTH nodes count)
message(STATUS "${count} libraries, no circle, no layer reaching above itself")
