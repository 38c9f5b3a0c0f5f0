# Makes emscripten's invoke_ wrappers in the engine's JavaScript (FILE) keep their stack pointer
# across an Asyncify suspension (Module.nbInvokeEnter and nbInvokeLeave, web/nimbrel_pre.js).
# (What is counted holds no ";", which would split it in a CMake list.)
file(READ "${FILE}" js)
string(REGEX MATCHALL "function invoke_[a-z]+\\(" wrappers "${js}")
list(LENGTH wrappers count)
string(REGEX REPLACE "(function invoke_[a-z]+\\([^)]*\\){)var sp=stackSave\\(\\);try{"
       "\\1var sp=Module.nbInvokeEnter();try{" js "${js}")
string(REPLACE "catch(e){stackRestore(sp);if(e!==e+0)throw e;_setThrew(1,0)}}"
       "catch(e){stackRestore(sp);if(e!==e+0)throw e;_setThrew(1,0)}finally{Module.nbInvokeLeave(sp)}}" js "${js}")
string(REGEX MATCHALL "var sp=Module.nbInvokeEnter\\(\\)" entered "${js}")
string(REGEX MATCHALL "finally{Module.nbInvokeLeave\\(sp\\)}}" left "${js}")
list(LENGTH entered entered_count)
list(LENGTH left left_count)
if(count EQUAL 0 OR NOT entered_count EQUAL count OR NOT left_count EQUAL count)
  message(FATAL_ERROR "${FILE}: ${count} invoke_ wrappers, ${entered_count} and ${left_count} changed: emscripten writes them differently now")
endif()
file(WRITE "${FILE}" "${js}")
