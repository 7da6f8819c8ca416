/*
 * Turns HLSL text into SPIR-V and then GLSL, reflects the SPIR-V, and links GLSL into separable
 * programs. Compilation gives each resource class its own range of bindings and takes the ranges
 * off again before translate sees the words, so that reflection and GLSL both work with register
 * numbers. translate is the shared core: its callers choose reflection or GLSL by the output
 * pointer they pass. createProgram runs the GLSL through adaptGlsl and, for fragment shaders with
 * images, tries the interlocked variant before the plain one.
 */
#include "Media/Gpu/ShaderCompile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <epoxy/gl.h>
#include <exception>
#include <filesystem>
#include <memory>
#include <regex>
#include <shaderc/shaderc.h>
#include <spirv_cross/spirv_cross_c.h>

#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/GpuError.h"
#include "System/File.h"

namespace Media {

namespace {

constexpr const char* compilePlace = "Media::ShaderCompile::compileFromMemory";
constexpr const char* reflectPlace = "Media::ShaderCompile::getShaderReflection";

// Owns the strings that the embedded C result points into. They have to live until shaderc calls
// releaseInclude, which finds the whole object again through user_data.
struct IncludeResult {
  shaderc_include_result result{};
  std::string name;
  std::string content;
};

shaderc_include_result* resolveInclude(void*, const char* requested, int, const char* requesting, size_t)
{
  auto* r = new IncludeResult();
  // Includes are looked up beside the file that asks for them, so nested includes follow their own
  // directory: "fx/a.hlsl" asking for "b.hlsli" gives "fx/b.hlsli". An absolute request replaces
  // the base.
  std::filesystem::path base = std::filesystem::path(requesting).parent_path();
  std::filesystem::path path = base / requested;
  // Through System::File, which reads regular files only (a FIFO named by a script never ends).
  if (System::File::readBytes(System::File::fromNativePath(path.string()), r->content)) {
    r->name = path.string();
  } else {
    // The name stays empty here, which is how shaderc recognizes a failed include; it then reports
    // the content as the error message.
    r->content = "cannot open include file " + path.string();
  }
  // The pointers are taken only after both strings have their final value, since a later
  // assignment could move the characters.
  r->result.source_name = r->name.c_str();
  r->result.source_name_length = r->name.size();
  r->result.content = r->content.c_str();
  r->result.content_length = r->content.size();
  r->result.user_data = r;
  return &r->result;
}

void releaseInclude(void*, shaderc_include_result* result) { delete static_cast<IncludeResult*>(result->user_data); }

// "TEXCOORD12" -> ("TEXCOORD", 12)
void splitSemantic(const std::string& full, std::string& name, std::uint32_t& index)
{
  // Walks back over the trailing digits only, so digits inside a name stay part of it.
  std::size_t end = full.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(full[end - 1])))
    --end;
  name = full.substr(0, end);
  // A semantic without a number has index 0: "COLOR" gives ("COLOR", 0).
  index = end < full.size() ? std::uint32_t(std::stoul(full.substr(end))) : 0;
}

// The semantic as the source spells it: search ": <semantic>" without regard to case.
std::string sourceSpelling(const std::string& semantic, const std::string* source)
{
  if (!source)
    return semantic;
  std::string lowerSource = *source;
  std::transform(lowerSource.begin(), lowerSource.end(), lowerSource.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  std::string lowerSemantic = semantic;
  std::transform(lowerSemantic.begin(), lowerSemantic.end(), lowerSemantic.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  std::size_t pos = 0;
  while ((pos = lowerSource.find(lowerSemantic, pos)) != std::string::npos) {
    std::size_t before = pos;
    while (before > 0 && std::isspace(static_cast<unsigned char>(lowerSource[before - 1])))
      --before;
    const std::size_t after = pos + lowerSemantic.size();
    // The match must end the word, or "TEXCOORD1" would be found inside "TEXCOORD12".
    const bool wordEnd = after >= lowerSource.size() ||
                         !(std::isalnum(static_cast<unsigned char>(lowerSource[after])) || lowerSource[after] == '_');
    // Requiring the colon, with any whitespace before the semantic skipped, passes over variables
    // or other words that merely contain the same letters.
    if (before > 0 && lowerSource[before - 1] == ':' && wordEnd)
      return source->substr(pos, semantic.size());
    pos = after;
  }
  return semantic;
}

ShaderReflection::BaseType baseTypeOf(spvc_basetype t)
{
  switch (t) {
  case SPVC_BASETYPE_UINT32:
    return ShaderReflection::BaseType::Uint;
  case SPVC_BASETYPE_INT32:
    return ShaderReflection::BaseType::Int;
  case SPVC_BASETYPE_FP32:
    return ShaderReflection::BaseType::Float;
  default:
    return ShaderReflection::BaseType::Other;
  }
}

// Owns whatever SPIRV-Cross hands out through it, including names, resource lists and the GLSL
// text. Anything that must outlast translate is therefore copied into strings first, and error
// messages are read before unwinding destroys the context.
struct SpvcContext {
  spvc_context ctx = nullptr;
  SpvcContext() { spvc_context_create(&ctx); }
  ~SpvcContext() { spvc_context_destroy(ctx); }
};

// Registers without register() are bound automatically from a base per resource class (else every
// one of them lands on binding 0); the base is taken off again afterwards, so that t#, s#, b# and
// u# keep their numbers.
constexpr std::uint32_t bindingStride = 1000;

// Every Binding decoration back to its register number.
void removeBindingBases(std::vector<std::uint32_t>& spirv)
{
  constexpr std::uint32_t opDecorate = 71, decorationBinding = 33;
  // SPIR-V starts with a five-word header. After it, each instruction's first word holds the
  // opcode in the low 16 bits and the length in words, itself included, in the high 16.
  for (std::size_t i = 5; i < spirv.size();) {
    const std::uint32_t op = spirv[i] & 0xFFFFu, length = spirv[i] >> 16;
    // A zero length would loop forever and an overlong one would lead past the end, so the walk
    // stops at either.
    if (length == 0 || i + length > spirv.size())
      break;
    // The words of OpDecorate are opcode, target, decoration and value, so the binding is the
    // fourth. The remainder turns 1002 back into 2 and leaves 5 as it is; this only restores
    // registers below the stride.
    if (op == opDecorate && length >= 4 && spirv[i + 2] == decorationBinding)
      spirv[i + 3] %= bindingStride;
    i += length;
  }
}

// Whether the code can end an invocation without its outputs: OpKill (discard, clip),
// OpTerminateInvocation, OpDemoteToHelperInvocation.
bool mayDiscard(const std::uint32_t* words, std::size_t count)
{
  constexpr std::uint32_t opKill = 252, opTerminateInvocation = 4416, opDemoteToHelperInvocation = 5380;
  for (std::size_t i = 5; i < count;) {
    // Stepping by whole instructions matters: an operand that happens to equal 252 is not taken
    // for OpKill.
    const std::uint32_t op = words[i] & 0xFFFFu, length = words[i] >> 16;
    if (length == 0)
      return true; // unreadable: assume the worst
    if (op == opKill || op == opTerminateInvocation || op == opDemoteToHelperInvocation)
      return true;
    i += length;
  }
  return false;
}

// Parses SPIR-V, pairs textures with samplers, reflects and optionally emits GLSL. `flatten` turns
// constant blocks into plain vec4 arrays (HLSL packing such as `float a; float2 b;` has no GLSL
// block layout).
void translate(const std::uint32_t* words, std::size_t count, const std::string* source, ShaderReflection* reflection,
               std::string* glsl, bool flatten = false)
{
  SpvcContext c;
  spvc_parsed_ir ir = nullptr;
  spvc_compiler comp = nullptr;
  // The compiler takes ownership of the parsed module, so ir is not used after this.
  if (spvc_context_parse_spirv(c.ctx, words, count, &ir) != SPVC_SUCCESS ||
      spvc_context_create_compiler(c.ctx, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &comp) !=
          SPVC_SUCCESS)
    throwGpuMessage(reflectPlace, "invalid shader bytecode.", spvc_context_get_last_error_string(c.ctx));
  spvc_variable_id dummy = 0;
  // GLSL has no separate textures and samplers, so each pair used together becomes one combined
  // sampler. The dummy stands in for the sampler of textures that are only loaded, and must be
  // built before the pairs are; the id remains 0 when no texture needs it.
  spvc_compiler_build_dummy_sampler_for_combined_images(comp, &dummy);
  spvc_compiler_build_combined_image_samplers(comp);
  const spvc_combined_image_sampler* combined = nullptr;
  size_t combinedCount = 0;
  spvc_compiler_get_combined_image_samplers(comp, &combined, &combinedCount);

  // Filled locally and handed over at the end, so a throw leaves the caller's reflection
  // untouched.
  ShaderReflection r;
  switch (spvc_compiler_get_execution_model(comp)) {
  case SpvExecutionModelVertex:
    r.stage = ShaderReflection::Stage::Vertex;
    break;
  case SpvExecutionModelFragment:
    r.stage = ShaderReflection::Stage::Pixel;
    break;
  case SpvExecutionModelGLCompute:
    r.stage = ShaderReflection::Stage::Compute;
    break;
  default:
    break;
  }
  for (size_t i = 0; i < combinedCount; ++i) {
    const spvc_combined_image_sampler& s = combined[i];
    const unsigned unit = spvc_compiler_get_decoration(comp, s.image_id, SpvDecorationBinding);
    // The combined sampler takes the binding of its texture, not of its sampler. t3 sampled
    // through s1 gets unit 3 and sampler register 1; sampled through s2 as well, it gives a second
    // entry with the same unit.
    spvc_compiler_set_decoration(comp, s.combined_id, SpvDecorationBinding, unit);
    ShaderReflection::Texture t;
    t.unit = unit;
    t.samplerRegister = s.sampler_id == dummy
                            ? -1
                            : std::int32_t(spvc_compiler_get_decoration(comp, s.sampler_id, SpvDecorationBinding));
    t.name = spvc_compiler_get_name(comp, s.image_id);
    r.textures.push_back(t);
  }

  spvc_resources res = nullptr;
  spvc_compiler_create_shader_resources(comp, &res);
  const spvc_reflected_builtin_resource* builtins = nullptr;
  size_t builtinCount = 0;
  spvc_resources_get_builtin_resource_list_for_type(res, SPVC_BUILTIN_RESOURCE_TYPE_STAGE_INPUT, &builtins,
                                                    &builtinCount);
  for (size_t i = 0; i < builtinCount; ++i) {
    // Position is the one built-in input listed in the signature; others, such as a vertex index,
    // are skipped.
    if (builtins[i].builtin != SpvBuiltInFragCoord && builtins[i].builtin != SpvBuiltInPosition)
      continue;
    ShaderReflection::Input in;
    const char* userSemantic =
        spvc_compiler_get_decoration_string(comp, builtins[i].resource.id, SpvDecorationUserSemantic);
    std::string full = userSemantic && *userSemantic ? userSemantic : "SV_POSITION";
    // With the source its own spelling is used. Without it, an upper-case SV_POSITION is given the
    // customary mixed case and other names pass unchanged.
    full = source ? sourceSpelling(full, source) : (full == "SV_POSITION" ? std::string("SV_Position") : full);
    splitSemantic(full, in.semantic, in.semanticIndex);
    in.semantic = full.substr(0, in.semantic.size());
    in.systemValue = true;
    in.components = 4;
    in.type = ShaderReflection::BaseType::Float;
    r.inputs.push_back(in);
  }
  const spvc_reflected_resource* list = nullptr;
  size_t n = 0;
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &n);
  // Kept apart from the built-ins until sorted, so that the position precedes the located inputs
  // in the result.
  std::vector<ShaderReflection::Input> located;
  for (size_t i = 0; i < n; ++i) {
    ShaderReflection::Input in;
    const char* userSemantic = spvc_compiler_get_decoration_string(comp, list[i].id, SpvDecorationUserSemantic);
    // Falls back to the variable's name when the module carries no semantic for this input.
    std::string full = userSemantic && *userSemantic ? userSemantic : list[i].name;
    full = sourceSpelling(full, source);
    splitSemantic(full, in.semantic, in.semanticIndex);
    in.location = spvc_compiler_get_decoration(comp, list[i].id, SpvDecorationLocation);
    spvc_type type = spvc_compiler_get_type_handle(comp, list[i].type_id);
    // The vector size is the component count: 1 for a scalar, 3 for a float3.
    in.components = spvc_type_get_vector_size(type);
    if (spvc_type_get_columns(type) > 1)
      in.components = 16; // matrices have no vertex format
    in.type = baseTypeOf(spvc_type_get_basetype(type));
    located.push_back(in);
  }
  // The resource list is not relied on to follow locations, so the order is made explicit here.
  std::sort(located.begin(), located.end(), [](const auto& a, const auto& b) { return a.location < b.location; });
  // The compiler drops an unread position from the interface; the signature of the source keeps it.
  if (r.stage == ShaderReflection::Stage::Pixel && r.inputs.empty() && source) {
    // sourceSpelling returns its argument both when nothing matches and when the source writes
    // exactly that form. "SV_Position" differs and is accepted at once; an unchanged result counts
    // only if the text really contains "SV_POSITION".
    const std::string spelled = sourceSpelling("SV_POSITION", source);
    if (spelled != "SV_POSITION" || source->find("SV_POSITION") != std::string::npos) {
      ShaderReflection::Input in;
      in.semantic = spelled;
      in.systemValue = true;
      in.components = 4;
      in.type = ShaderReflection::BaseType::Float;
      r.inputs.push_back(in);
    }
  }
  r.inputs.insert(r.inputs.end(), located.begin(), located.end());

  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &n);
  // Built-in outputs such as depth are not in this list, so they are not counted and have to be
  // queried separately below.
  r.outputCount = std::uint32_t(n);
  if (r.stage == ShaderReflection::Stage::Pixel && n == 1) {
    spvc_type type = spvc_compiler_get_type_handle(comp, list[0].type_id);
    const spvc_reflected_builtin_resource* builtinOutputs = nullptr;
    size_t builtinOutputCount = 0;
    spvc_resources_get_builtin_resource_list_for_type(res, SPVC_BUILTIN_RESOURCE_TYPE_STAGE_OUTPUT, &builtinOutputs,
                                                      &builtinOutputCount);
    // Every condition rules out a pixel left partly or wholly unwritten: a float3 target, for
    // instance, fails the size test because its alpha is not written. The scan for discards walks
    // the whole module, so it comes last and is skipped once a cheaper test fails.
    r.writesEveryPixel = builtinOutputCount == 0 &&
                         spvc_compiler_get_decoration(comp, list[0].id, SpvDecorationLocation) == 0 &&
                         spvc_type_get_num_array_dimensions(type) == 0 && spvc_type_get_columns(type) == 1 &&
                         spvc_type_get_vector_size(type) == 4 && spvc_type_get_basetype(type) == SPVC_BASETYPE_FP32 &&
                         !mayDiscard(words, count);
  }
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &n);
  for (size_t i = 0; i < n; ++i) {
    ShaderReflection::ConstantBuffer b;
    b.name = list[i].name;
    b.binding = spvc_compiler_get_decoration(comp, list[i].id, SpvDecorationBinding);
    // Done only when GLSL is wanted, and before it is generated, because flattening changes how
    // the block is emitted. The new name comes from the register, so whoever sets the values can
    // find the array without knowing the block's HLSL name; b.name keeps the reflected one.
    if (glsl && flatten) {
      spvc_compiler_set_name(comp, list[i].base_type_id, ShaderCompile::flattenedBlockName(b.binding).c_str());
      spvc_compiler_flatten_buffer_block(comp, list[i].id);
    }
    spvc_type type = spvc_compiler_get_type_handle(comp, list[i].base_type_id);
    size_t size = 0;
    // Sizes and offsets are in bytes, and the size ends with the last member without rounding up:
    // float4 a; float2 b; gives offsets 0 and 16 and size 24.
    spvc_compiler_get_declared_struct_size(comp, type, &size);
    b.size = std::uint32_t(size);
    const unsigned members = spvc_type_get_num_member_types(type);
    for (unsigned m = 0; m < members; ++m) {
      unsigned offset = 0;
      spvc_compiler_type_struct_member_offset(comp, type, m, &offset);
      const char* name = spvc_compiler_get_member_name(comp, list[i].base_type_id, m);
      b.members.emplace_back(name ? name : "", offset);
    }
    r.constantBuffers.push_back(b);
  }
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_STORAGE_IMAGE, &list, &n);
  for (size_t i = 0; i < n; ++i)
    r.imageUnits.push_back(spvc_compiler_get_decoration(comp, list[i].id, SpvDecorationBinding));

  // Generation comes after the changes to bindings and blocks above, since the emitted text
  // reflects the compiler's state at this point.
  if (glsl) {
    spvc_compiler_options options = nullptr;
    spvc_compiler_create_compiler_options(comp, &options);
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    // Has built-in interface blocks redeclared in the text, as stages linked into separate
    // programs require.
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_SEPARATE_SHADER_OBJECTS, SPVC_TRUE);
    spvc_compiler_install_compiler_options(comp, options);
    const char* text = nullptr;
    if (spvc_compiler_compile(comp, &text) != SPVC_SUCCESS)
      throwGpuMessage(compilePlace, "D3DCompile() failed", spvc_context_get_last_error_string(c.ctx));
    *glsl = text;
  }
  if (reflection)
    *reflection = std::move(r);
}

} // namespace

CompiledShader ShaderCompile::compileFromMemory(const std::string& sourceName, const std::string& source,
                                                const std::string& entryPoint, const std::string& target)
{
  // Only the prefix of the target counts: the version after it is not read, and whatever is
  // neither "vs_" nor "cs_" compiles as a pixel shader.
  shaderc_shader_kind kind = shaderc_fragment_shader;
  if (target.rfind("vs_", 0) == 0)
    kind = shaderc_vertex_shader;
  else if (target.rfind("cs_", 0) == 0)
    kind = shaderc_compute_shader;
  std::unique_ptr<std::remove_pointer_t<shaderc_compiler_t>, void (*)(shaderc_compiler_t)> compiler(
      shaderc_compiler_initialize(), shaderc_compiler_release);
  std::unique_ptr<std::remove_pointer_t<shaderc_compile_options_t>, void (*)(shaderc_compile_options_t)> options(
      shaderc_compile_options_initialize(), shaderc_compile_options_release);
  if (!compiler || !options)
    throwGpuError("D3DCompile", compilePlace, 0x8007000Eu);
  shaderc_compile_options_set_source_language(options.get(), shaderc_source_language_hlsl);
  shaderc_compile_options_set_hlsl_io_mapping(options.get(), true);
  // Makes the compiler store HLSL semantics in the SPIR-V as decorations; translate reads them
  // back as the names of the inputs.
  shaderc_compile_options_set_hlsl_functionality1(options.get(), true);
  shaderc_compile_options_set_auto_map_locations(options.get(), true);
  shaderc_compile_options_set_auto_bind_uniforms(options.get(), true);
  // Each class gets its own range: textures from 0, samplers from 1000, constant buffers from
  // 2000, images and unordered-access views from 3000. Automatic numbering within one class then
  // cannot collide with another.
  shaderc_compile_options_set_binding_base(options.get(), shaderc_uniform_kind_texture, 0);
  shaderc_compile_options_set_binding_base(options.get(), shaderc_uniform_kind_sampler, bindingStride);
  shaderc_compile_options_set_binding_base(options.get(), shaderc_uniform_kind_buffer, 2 * bindingStride);
  shaderc_compile_options_set_binding_base(options.get(), shaderc_uniform_kind_image, 3 * bindingStride);
  shaderc_compile_options_set_binding_base(options.get(), shaderc_uniform_kind_unordered_access_view,
                                           3 * bindingStride);
  shaderc_compile_options_set_optimization_level(options.get(), shaderc_optimization_level_performance);
  // A shader that merely causes a warning fails to compile, and the warning text arrives in the
  // exception.
  shaderc_compile_options_set_warnings_as_errors(options.get());
  shaderc_compile_options_set_target_env(options.get(), shaderc_target_env_opengl, shaderc_env_version_opengl_4_5);
  shaderc_compile_options_set_include_callbacks(options.get(), resolveInclude, releaseInclude, nullptr);
  shaderc_compilation_result_t result = shaderc_compile_into_spv(compiler.get(), source.c_str(), source.size(), kind,
                                                                 sourceName.c_str(), entryPoint.c_str(), options.get());
  // Takes over the result before it is examined, so the throws below still release it.
  std::unique_ptr<std::remove_pointer_t<shaderc_compilation_result_t>, void (*)(shaderc_compilation_result_t)> owner(
      result, shaderc_result_release);
  if (!result)
    throwGpuError("D3DCompile", compilePlace, 0x8007000Eu);
  if (shaderc_result_get_compilation_status(result) != shaderc_compilation_status_success) {
    std::string messages = shaderc_result_get_error_message(result);
    if (messages.empty())
      throwGpuError("D3DCompile", compilePlace, 0x80004005u);
    throwGpuMessage(compilePlace, "D3DCompile() failed", messages.c_str());
  }
  CompiledShader out;
  const auto* bytes = reinterpret_cast<const std::uint32_t*>(shaderc_result_get_bytes(result));
  // The length is in bytes, while the vector counts 32-bit words.
  out.spirv.assign(bytes, bytes + shaderc_result_get_length(result) / 4);
  // Must precede translate, which writes the bindings into the GLSL. The returned words are
  // stripped too, so reflecting them later yields the same register numbers.
  removeBindingBases(out.spirv);
  try {
    translate(out.spirv.data(), out.spirv.size(), &source, nullptr, &out.glsl);
  } catch (const std::exception&) {
    // A constant block in HLSL packing: flattened it translates; when not, the first error stands.
    std::exception_ptr first = std::current_exception();
    try {
      translate(out.spirv.data(), out.spirv.size(), &source, nullptr, &out.glsl, true);
    } catch (const std::exception&) {
      std::rethrow_exception(first);
    }
  }
  return out;
}

ShaderReflection ShaderCompile::getShaderReflection(const std::uint32_t* words, std::size_t count,
                                                    const std::string* source)
{
  ShaderReflection r;
  // Without a GLSL output nothing is generated or flattened, so blocks whose packing GLSL cannot
  // express are still reflected with their declared offsets.
  translate(words, count, source, &r, nullptr);
  return r;
}

std::string ShaderCompile::translateToGlsl(const std::uint32_t* words, std::size_t count)
{
  std::string glsl;
  // Flattening is not tried here: a constant block without a GLSL layout makes this throw, unlike
  // in compileFromMemory.
  translate(words, count, nullptr, nullptr, &glsl);
  return glsl;
}

std::string ShaderCompile::flattenedBlockName(std::uint32_t binding)
{
  return "constantBlock" + std::to_string(binding);
}

std::string ShaderCompile::adaptGlsl(const std::string& glsl, std::uint32_t glStage)
{
  std::string out = glsl;
  static const std::regex second(R"(layout\(location = 1\) out )");
  static const std::regex first(R"(layout\(location = 0\) out )");
  // Both outputs must be present; a shader that declares only location 1 is left alone.
  if (glStage == GL_FRAGMENT_SHADER && std::regex_search(out, first) && std::regex_search(out, second))
    out = std::regex_replace(out, second, "layout(location = 0, index = 1) out ");
  // Four-channel image units are declared by the compiler as 32-bit float; they bind composition
  // images, which are 16-bit float. A unit whose name ends in F32 binds a 32-bit float table and
  // keeps its declaration (a unit of another texel size than its image reads undefined values).
  static const std::regex rgba32(R"(, rgba32f\) uniform (readonly |writeonly )?image2D (\w+);)");
  // The result is assembled apart from out, because the regex iterator keeps pointing into out
  // while it runs.
  std::string narrowed;
  std::size_t copied = 0;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), rgba32); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const std::string name = m[2].str();
    // Skipping leaves copied where it was, so the untouched declaration goes along with the next
    // piece or the tail.
    if (name.size() >= 3 && name.compare(name.size() - 3, 3, "F32") == 0)
      continue;
    narrowed += out.substr(copied, std::size_t(m.position(0)) - copied);
    // For example ", rgba32f) uniform readonly image2D src;" becomes ", rgba16f) uniform readonly
    // image2D src;". The access qualifier is kept, and is empty when there was none.
    narrowed += ", rgba16f) uniform " + m[1].str() + "image2D " + name + ";";
    copied = std::size_t(m.position(0) + m.length(0));
  }
  return narrowed + out.substr(copied);
}

std::string ShaderCompile::addInterlock(const std::string& glsl)
{
  const std::size_t version = glsl.find("#version");
  // Matches main exactly as SPIRV-Cross prints it; text laid out differently yields the empty
  // result.
  const std::size_t main = glsl.find("\nvoid main()\n{\n");
  // Takes the last brace of the text as the end of main, so no function may follow main.
  const std::size_t end = glsl.rfind('}');
  if (version == std::string::npos || main == std::string::npos || end == std::string::npos || end < main)
    return {};
  // An extension directive has to come after the version line but before any declaration, so both
  // added lines go directly below it.
  const std::size_t afterVersion = glsl.find('\n', version) + 1;
  const std::size_t bodyStart = main + std::strlen("\nvoid main()\n{\n");
  std::string out = glsl.substr(0, afterVersion);
  out += "#extension GL_ARB_fragment_shader_interlock : require\nlayout(pixel_interlock_ordered) in;\n";
  out += glsl.substr(afterVersion, bodyStart - afterVersion);
  out += "    beginInvocationInterlockARB();\n";
  out += glsl.substr(bodyStart, end - bodyStart);
  out += "    endInvocationInterlockARB();\n";
  out += glsl.substr(end);
  return out;
}

std::uint32_t ShaderCompile::createProgram(std::uint32_t glStage, const std::string& glsl, std::string* log)
{
  const std::string text = adaptGlsl(glsl, glStage);
  // Where the device orders fragments, shaders that read and write images take the interlock; a
  // body the interlock does not accept (an early return) keeps the plain program.
  if (glStage == GL_FRAGMENT_SHADER && text.find("image2D") != std::string::npos &&
      GpuDisplay::hasExtension("GL_ARB_fragment_shader_interlock")) {
    const std::string ordered = addInterlock(text);
    if (!ordered.empty()) {
      const char* src = ordered.c_str();
      // Compiles and links in one call. A compile error normally shows as a program that is not
      // linked, so a nonzero name alone does not mean success.
      GLuint program = glCreateShaderProgramv(glStage, 1, &src);
      GLint linked = 0;
      if (program)
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
      if (linked)
        return program;
      // This failure is not logged; the attempt is dropped and the plain text below decides the
      // outcome.
      if (program)
        glDeleteProgram(program);
    }
  }
  const char* src = text.c_str();
  GLuint program = glCreateShaderProgramv(glStage, 1, &src);
  GLint linked = 0;
  if (program)
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    if (log && program) {
      // The reported length includes the terminating null and can be 0, hence the minimum of one
      // character.
      GLint length = 0;
      glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
      std::string text(std::size_t(std::max(length, 1)), '\0');
      glGetProgramInfoLog(program, length, nullptr, text.data());
      *log = text;
    }
    // The log has to be read before this, as it goes away with the program.
    if (program)
      glDeleteProgram(program);
    return 0;
  }
  return program;
}

} // namespace Media
