# kestrane_add_effect(<Name> ENGINE <engine header> [SOURCE_SYMBOL <symbol>] [NO_INSTALL])
# Builds the bundle Kestrane<Name>.ofx.bundle from the effect directory's sources,
# the skeleton and our OFX layer. Only the two OFX entry points are exported.

set(KESTRANE_BUNDLE_DIR "${CMAKE_BINARY_DIR}/bundles")

# Instruction sets the CPU row loops are built for, chosen between at run time:
# x86-64's baseline, AVX2 and AVX-512. Never -march=native: a bundle must run on any
# x86-64 processor. The vector math comes from the C library (libmvec); OpenMP's
# simd directive alone (no threads) drives the vectoriser. -fno-math-errno and
# -fno-trapping-math change no result: nothing here reads errno or traps, and
# they let the compiler run both sides of a branch on a vector.
set(KESTRANE_CPU_ISAS sse2 avx2 avx512)
if(KESTRANE_SANITIZE)
  # Sanitizer builds check the code, not its speed: the baseline unit alone, whose
  # entry also stands for the wider ones.
  set(KESTRANE_CPU_ISAS sse2)
endif()
set(KESTRANE_CPU_FLAGS_sse2 -msse2)
set(KESTRANE_CPU_FLAGS_avx2 -mavx2)
set(KESTRANE_CPU_FLAGS_avx512 -mavx512f -mavx512dq -mavx512vl -mavx512bw -mprefer-vector-width=512)
set(KESTRANE_CPU_ROWS_FLAGS -O3 -fopenmp-simd -fno-math-errno -fno-trapping-math)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Vectorise every simd loop, costed or not; and keep loop-invariant work where the
  # text puts it, outside the branches, so it is hoisted out of the loop rather than
  # sunk into a branch the vectoriser cannot take.
  list(APPEND KESTRANE_CPU_ROWS_FLAGS -fsimd-cost-model=unlimited -fno-tree-sink)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND KESTRANE_CPU_ROWS_FLAGS -Wno-pass-failed)
endif()
if(KESTRANE_SANITIZE)
  list(APPEND KESTRANE_CPU_ROWS_FLAGS -DKS_CPU_ROWS_ALIAS_WIDER)
endif()
set(KESTRANE_EFFECTS "" CACHE INTERNAL "")

function(kestrane_add_effect name)
  cmake_parse_arguments(ARG "NO_INSTALL" "ENGINE;SOURCE_SYMBOL" "" ${ARGN})
  if(NOT ARG_SOURCE_SYMBOL)
    set(ARG_SOURCE_SYMBOL KernelSourceBuffers)
  endif()
  set(target Kestrane${name})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
  set(engine "${dir}/${ARG_ENGINE}")

  # The OpenCL program text, generated from the same engine the CPU compiles.
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/${target}KernelSource.cpp")
  file(GLOB_RECURSE kernel_deps CONFIGURE_DEPENDS "${dir}/*.h" "${PROJECT_SOURCE_DIR}/skeleton/kernel/*.h")
  add_custom_command(
    OUTPUT "${generated}"
    COMMAND ${CMAKE_COMMAND} -DENTRY=${engine} -DSYMBOL=${ARG_SOURCE_SYMBOL} -DOUTPUT=${generated}
            -P "${PROJECT_SOURCE_DIR}/cmake/EmbedKernel.cmake"
    DEPENDS ${kernel_deps} "${PROJECT_SOURCE_DIR}/cmake/EmbedKernel.cmake"
    COMMENT "Embedding the OpenCL program of ${target}")

  # The CPU row loops: the engine compiled once per instruction set (see
  # skeleton/kernel/cpu_rows.h), each with its vectorisation report.
  set(rows_target ${target}CpuRows)
  set(rows_sources "")
  foreach(isa IN LISTS KESTRANE_CPU_ISAS)
    set(rows_unit "${CMAKE_CURRENT_BINARY_DIR}/${target}Rows_${isa}.cpp")
    file(CONFIGURE OUTPUT "${rows_unit}" CONTENT
"// Generated: the CPU row loops of ${ARG_ENGINE} for ${isa}.
#define KS_CPU_ISA ${isa}
#include \"${engine}\"
")
    set(flags ${KESTRANE_CPU_FLAGS_${isa}})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      list(APPEND flags "-fopt-info-vec-all=${CMAKE_CURRENT_BINARY_DIR}/${target}Rows_${isa}.vec")
    endif()
    set_source_files_properties("${rows_unit}" PROPERTIES COMPILE_OPTIONS "${flags}")
    list(APPEND rows_sources "${rows_unit}")
  endforeach()
  add_library(${rows_target} OBJECT ${rows_sources})
  target_compile_options(${rows_target} PRIVATE ${KESTRANE_CPU_ROWS_FLAGS})
  set_target_properties(${rows_target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    CXX_COMPILER_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/fresh-report.sh")
  if(KESTRANE_BUILD_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(reports "")
    foreach(isa IN LISTS KESTRANE_CPU_ISAS)
      list(APPEND reports "${CMAKE_CURRENT_BINARY_DIR}/${target}Rows_${isa}.vec")
    endforeach()
    string(REPLACE ";" "|" reports "${reports}")
    string(TOLOWER "${name}" lower)
    add_test(NAME ${name}Vectorised.RowLoop
      COMMAND ${CMAKE_COMMAND} -DROWS=${PROJECT_SOURCE_DIR}/skeleton/kernel/cpu_rows.h
              "-DREPORTS=${reports}" "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:${rows_target}>,|>" -DNM=${CMAKE_NM}
              -P ${PROJECT_SOURCE_DIR}/cmake/CheckVectorised.cmake)
    set_tests_properties(${name}Vectorised.RowLoop PROPERTIES LABELS "${lower}")
  endif()

  # The effect's own units, compiled once for the bundle and its test twin.
  file(GLOB cpu_sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(objects_target ${target}Objects)
  set(object_sources ${cpu_sources})
  if(KESTRANE_HAVE_CUDA)
    list(APPEND object_sources "${dir}/CudaKernel.cu")
  endif()
  add_library(${objects_target} OBJECT ${object_sources})
  target_include_directories(${objects_target} PRIVATE "${dir}" "${PROJECT_SOURCE_DIR}/skeleton")
  target_link_libraries(${objects_target} PRIVATE kestrane_skeleton)
  set_target_properties(${objects_target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden CUDA_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(KESTRANE_HAVE_CUDA)
    target_compile_definitions(${objects_target} PRIVATE KESTRANE_HAVE_CUDA=1)
  endif()
  set(sources "${generated}" $<TARGET_OBJECTS:${objects_target}> $<TARGET_OBJECTS:${rows_target}>)

  foreach(variant IN ITEMS "" "BrokenCL")
    if(variant STREQUAL "BrokenCL" AND (NOT KESTRANE_BUILD_TESTS OR ARG_NO_INSTALL))
      continue()
    endif()
    set(t ${target}${variant})
    set(variant_sources ${sources})
    if(variant STREQUAL "BrokenCL")
      # Test-only twin whose OpenCL program cannot build.
      set(broken "${CMAKE_CURRENT_BINARY_DIR}/${t}KernelSource.cpp")
      add_custom_command(
        OUTPUT "${broken}"
        COMMAND ${CMAKE_COMMAND} -DENTRY=${engine} -DSYMBOL=${ARG_SOURCE_SYMBOL} -DOUTPUT=${broken}
                "-DPREFIX=#error deliberately broken program" -P "${PROJECT_SOURCE_DIR}/cmake/EmbedKernel.cmake"
        DEPENDS ${kernel_deps} "${PROJECT_SOURCE_DIR}/cmake/EmbedKernel.cmake")
      list(REMOVE_ITEM variant_sources "${generated}")
      list(APPEND variant_sources "${broken}")
    endif()
    add_library(${t} MODULE ${variant_sources})
    target_include_directories(${t} PRIVATE "${dir}" "${PROJECT_SOURCE_DIR}/skeleton")
    target_link_libraries(${t} PRIVATE kestrane_skeleton mvec m)
    if(KESTRANE_HAVE_CUDA)
      target_compile_definitions(${t} PRIVATE KESTRANE_HAVE_CUDA=1)
      target_link_libraries(${t} PRIVATE CUDA::cudart_static)
    endif()
    if(variant STREQUAL "BrokenCL")
      set_target_properties(${t} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    set_target_properties(${t} PROPERTIES
      PREFIX "" SUFFIX ".ofx" OUTPUT_NAME ${t}
      LIBRARY_OUTPUT_DIRECTORY "${KESTRANE_BUNDLE_DIR}/${t}.ofx.bundle/Contents/Linux-x86-64"
      CXX_VISIBILITY_PRESET hidden CUDA_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${t} PRIVATE "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map")
    if(NOT KESTRANE_SANITIZE)
      # Sanitizer runtimes live in the host executable, so only plain bundles can insist.
      target_link_options(${t} PRIVATE "-Wl,--no-undefined")
    endif()
    set_property(TARGET ${t} APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/exports.map")
  endforeach()

  if(ARG_NO_INSTALL)
    return()
  endif()
  set(KESTRANE_EFFECTS ${KESTRANE_EFFECTS} ${name} CACHE INTERNAL "")
  install(DIRECTORY "${KESTRANE_BUNDLE_DIR}/${target}.ofx.bundle" DESTINATION .
          USE_SOURCE_PERMISSIONS)
endfunction()
