# Built-in shaders: src/Shader/<family>/<name>.<ps|vs|cs>.hlsl (the shared ones in Object/, the
# object draws and their shadows, and Pass/, copies, blends and conversions; the others the shaders
# of one effect family) are compiled at build
# time by glslc (HLSL -> SPIR-V) and spirv-cross (SPIR-V -> GLSL 4.50) and embedded into the library:
# the GLSL is what the driver compiles, the SPIR-V is kept for reflection (inputs, bindings, constant
# blocks). A shader is found by its name alone, so names are unique across the folders; a family
# shader includes the shared helpers as "Common.hlsli" and its own as "<family>/<file>.hlsli". A
# pixel shader named <name>InPlace reads its target's pixel through its input attachment 0, which
# becomes a framebuffer fetch (GL_EXT_shader_framebuffer_fetch) of colour target 0.
find_program(TAVRIN2_GLSLC glslc REQUIRED)
find_program(TAVRIN2_SPIRV_CROSS spirv-cross REQUIRED)

function(tavrin2_add_shaders target)
  set(dir ${CMAKE_SOURCE_DIR}/src/Shader)
  file(GLOB_RECURSE shaders CONFIGURE_DEPENDS ${dir}/*.hlsl)
  list(SORT shaders)
  file(GLOB_RECURSE includes CONFIGURE_DEPENDS ${dir}/*.hlsli)
  set(names)
  set(out ${CMAKE_BINARY_DIR}/shaders)
  file(MAKE_DIRECTORY ${out})
  set(outputs)
  foreach(src IN LISTS shaders)
    get_filename_component(file ${src} NAME)
    string(REGEX MATCH "^([A-Za-z0-9_]+)\\.(ps|vs|cs)\\.hlsl$" ok ${file})
    if(NOT ok)
      message(FATAL_ERROR "shader file name must be <name>.<ps|vs|cs>.hlsl: ${file}")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(kind ${CMAKE_MATCH_2})
    if(name IN_LIST names)
      message(FATAL_ERROR "two built-in shaders are named ${name}: ${src}")
    endif()
    list(APPEND names ${name})
    if(kind STREQUAL "ps")
      set(stage frag)
      if(name MATCHES "InPlace$")
        set(cross_options --glsl-remap-ext-framebuffer-fetch 0 0)
      else()
        set(cross_options)
      endif()
    elseif(kind STREQUAL "vs")
      set(stage vert)
      set(cross_options)
    else()
      set(stage comp)
      set(cross_options)
    endif()
    add_custom_command(
      OUTPUT ${out}/${name}.spv ${out}/${name}.glsl
      COMMAND ${TAVRIN2_GLSLC} -x hlsl -fhlsl-iomap -fhlsl-functionality1 -fshader-stage=${stage}
              -fentry-point=main -I ${dir} -o ${out}/${name}.spv ${src}
      COMMAND ${TAVRIN2_SPIRV_CROSS} ${out}/${name}.spv --version 450 --no-es
              --separate-shader-objects --combined-samplers-inherit-bindings ${cross_options} --output ${out}/${name}.glsl
      DEPENDS ${src} ${includes}
      COMMENT "Shader ${name}"
      VERBATIM)
    list(APPEND outputs ${out}/${name}.spv ${out}/${name}.glsl)
  endforeach()
  set(table ${out}/BuiltinShaderTable.cpp)
  add_custom_command(
    OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -DOUT=${table} -DDIR=${out} "-DSOURCES=${shaders}"
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedShaders.cmake
    DEPENDS ${outputs} ${CMAKE_SOURCE_DIR}/cmake/EmbedShaders.cmake
    COMMENT "Embedding built-in shaders"
    VERBATIM)
  target_sources(${target} PRIVATE ${table})
endfunction()
