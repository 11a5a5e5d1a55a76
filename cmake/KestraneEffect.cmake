# kestrane_add_effect(<Name> ENGINE <engine header> [SOURCE_SYMBOL <symbol>] [NO_INSTALL])
# Builds the bundle Kestrane<Name>.ofx.bundle from the effect directory's sources,
# the skeleton and our OFX layer. Only the two OFX entry points are exported.

set(KESTRANE_BUNDLE_DIR "${CMAKE_BINARY_DIR}/bundles")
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

  file(GLOB cpu_sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(sources ${cpu_sources} "${generated}")
  if(KESTRANE_HAVE_CUDA)
    list(APPEND sources "${dir}/CudaKernel.cu")
  endif()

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
    target_link_libraries(${t} PRIVATE kestrane_skeleton)
    if(KESTRANE_HAVE_CUDA)
      target_compile_definitions(${t} PRIVATE KESTRANE_HAVE_CUDA=1)
      set_target_properties(${t} PROPERTIES CUDA_RUNTIME_LIBRARY Static)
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
