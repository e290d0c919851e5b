// Shader source generator: GLSL ES 3.00 text for a flag word.
//   1. Bounded text buffer
//   2. Vertex stage
//   3. Fragment stage
// Every piece is one line followed by a newline. Some bits compile only together,
// since one reads names another declares: the environment map (0x40) reads the
// sun-diffuse varying (0x10000); water reflection and refraction (0x4000, 0x8000)
// read u_moveFactor of the water surface (0x200); refraction reads the Fresnel
// factor computed by reflection.

#include "gl3/Shader.h"

#include <cstring>

namespace rw::gl3 {

// Turns a flag word into the text of a vertex and a fragment shader by appending GLSL lines to two
// caller-owned buffers. Each bit switches lines on or off in three places that must agree: the
// declarations, the vertex main that writes a varying, and the fragment main that reads it.
// generateShaderSource runs the vertex pass and then the fragment pass, which hands surfaces that
// are not sky, depth-only or normal-coloured to LitBody. The passes share no state beyond the flag
// word, so their conditions must be changed together. A text that outgrows its buffer is noted by
// its writer and reported once, at the end.
const char kShaderHeader[] =
    "#version 300 es\n"
    "#define VSIN(index) layout(location = index) in\n"
    "#define VSOUT out\n"
    "#define FSIN in\n"
    "#define FRAGCOLOR(c) (fragColor = c)";

namespace {

// ---- 1. Text buffer -----------------------------------------------------------

class Text {
public:
    Text(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity)
    {
        // With capacity 0 there is no room even for the terminator, so the buffer is left
        // untouched and ok() reports failure.
        if (capacity_)
            buffer_[0] = '\0';
    }
    // Appends the piece and a newline; a piece that does not fit marks the text cut.
    void operator()(const char* piece)
    {
        size_t length = std::strlen(piece);
        // The 2 covers the newline and the terminator: with capacity 8 and an empty text, a
        // 6-character piece fits and a 7-character one does not. A shorter piece after a rejected
        // one can still be appended, so a cut text may have a hole in its middle and must not be
        // compiled.
        if (length_ + length + 2 > capacity_) {
            overflow_ = true;
            return;
        }
        std::memcpy(buffer_ + length_, piece, length);
        length_ += length;
        buffer_[length_++] = '\n';
        // The terminator is not counted in length_, so the next piece overwrites it and the buffer
        // is a valid string after every append.
        buffer_[length_] = '\0';
    }
    bool ok() const { return !overflow_ && capacity_ > 0; }

private:
    char* buffer_;
    size_t capacity_;
    size_t length_ = 0;
    // Stays set once a piece has been rejected, so callers can append everything and check ok()
    // once.
    bool overflow_ = false;
};

// Has to be the first piece of a stage, because GLSL ES accepts #version only at the start of the
// source. The appended newline closes the header's open last line.
void Header(Text& t) { t(kShaderHeader); }

// ---- 2. Vertex stage ------------------------------------------------------------

void VertexSource(uint32_t f, Text& t)
{
    // True when at least one of the given bits is set, so has(A | B) means either. Requiring both
    // takes two calls.
    auto has = [f](uint32_t bits) { return (f & bits) != 0; };

    Header(t);
    t("precision highp float;");
    t("precision highp int;");
    t("#define ATTRIB_POS    0");
    t("#define ATTRIB_NORMAL    1");
    t("#define ATTRIB_COLOR    2");
    t("#define ATTRIB_WEIGHTS    3");
    t("#define ATTRIB_INDICES    4");
    t("#define ATTRIB_TEXCOORDS0    5");
    // Screen-space vertices bring their own w, hence the vec4. The other paths build vec4(in_pos,
    // 1.0), which compiles only with a vec3, so the screen-space bit cannot be combined with the
    // skinned one, whose branch comes first in main.
    t(has(kShaderScreenSpace) ? "VSIN(ATTRIB_POS)    vec4 in_pos;" : "VSIN(ATTRIB_POS)    vec3 in_pos;");
    t("VSIN(ATTRIB_NORMAL)    vec3 in_normal;");
    t("VSIN(ATTRIB_COLOR)    vec4 in_color;");
    t("VSIN(ATTRIB_WEIGHTS)    vec4 in_weights;");
    t("VSIN(ATTRIB_INDICES)    vec4 in_indices;");
    t("VSIN(ATTRIB_TEXCOORDS0)    vec2 in_tex0;");
    t("uniform highp mat4 u_proj;");
    t("uniform highp mat4 u_view;");
    t("uniform highp mat4 u_world;");
    t("uniform mediump vec4 u_materialAmbient;");
    t("uniform mediump vec2 u_fogData;");
    t("uniform mediump vec4 u_surfProps;");
    t("#define surfAmbient (u_surfProps.x)");
    t("#define surfSpecular (u_surfProps.y)");
    t("#define surfDiffuse (u_surfProps.z)");
    // gl_InstanceID indexes this array directly, so one draw may hold at most 40 instances.
    if (has(kShaderInstanced))
        t("uniform highp mat4 u_worldInstancing[40];");
    if (has(kShaderShadowMap)) {
        t("uniform highp mat4 u_projLight;");
        t("uniform highp mat4 u_viewLight;");
    }
    if (has(kShaderColorInterp))
        t("uniform mediump float u_colorInterp;");
    if (has(kShaderClipPlane))
        t("uniform mediump vec4 u_clipPlane;");
    t("uniform highp vec3 u_eye;");
    if (has(kShaderShadowMap | kShaderSunDiffuse))
        t("uniform highp vec3 u_sunDir;");
    if (has(kShaderSkinned))
        t("uniform highp mat4 u_boneMatrices[32];");
    // Eight runs at most: one colour per run, and their eight end numbers packed into two vec4s.
    if (has(kShaderMeshColors)) {
        t("uniform mediump vec4 u_meshAmbient[8];");
        t("uniform highp vec4 u_meshEnds[2];");
    }
    if (has(kShaderScreenSpace))
        t("uniform highp vec4 u_xform;");

    t("VSOUT mediump vec4 v_color;");
    if (has(kShaderFog))
        t("VSOUT mediump float v_fog;");
    if (has(kShaderWaterReflection | kShaderWaterRefraction)) {
        t("VSOUT highp vec4 v_ndc;");
        t("VSOUT mediump vec2 v_tex0;");
        t("VSOUT highp vec2 v_textureCoords;");
        t("const float tiling = 0.25;");
    } else {
        t("VSOUT mediump vec2 v_tex0;");
    }
    // This condition must match the one around the same two varyings in FragmentSource. A fragment
    // input that is read but has no vertex output fails at link time.
    if (has(kShaderEnvMap | kShaderWaterReflection | kShaderSky)) {
        t("VSOUT highp vec3 v_reflectNormal;");
        t("VSOUT highp vec3 v_reflectPos;");
    }
    if (has(kShaderClipPlane))
        t("VSOUT mediump float clipDistance;");
    if (has(kShaderShadowMap))
        t("VSOUT highp vec3 v_shadowProj;");
    if (has(kShaderSunDiffuse))
        t("VSOUT mediump float diffuse;");

    t("void main(void) {");
    t("    highp vec4 Vertex = vec4(0.0);");
    t("    highp vec3 Normal = vec3(0.0);");
    // The first matching branch decides the position: skinned, then screen space, then sphere
    // projection, then plain or instanced. Screen space leaves Vertex and Normal at zero, and
    // sphere projection leaves Normal at zero, which matters to the later lines that read them.
    if (has(kShaderSkinned)) {
        t("    highp vec3 SkinVertex = vec3(0.0);");
        t("    highp vec3 SkinNormal = vec3(0.0);");
        // Blends the vertex as moved by four bones. The weights need to sum to 1 to keep the
        // position's scale, and the indices, which arrive as floats, must lie in 0 to 31.
        t("    for (int i = 0; i < 4; i++) {");
        t("        highp mat4 bone = u_boneMatrices[int(in_indices[i])];");
        t("        SkinVertex += (bone * vec4(in_pos, 1.0)).xyz * in_weights[i];");
        t("        SkinNormal += (mat3(bone) * in_normal) * in_weights[i];");
        t("    }");
        t("    Vertex = u_world * vec4(SkinVertex, 1.0);");
        t("    gl_Position = u_proj * (u_view * Vertex);");
        t("    Normal = mat3(u_world) * SkinNormal;");
    } else if (has(kShaderScreenSpace)) {
        t("    gl_Position = in_pos;");
        // Scales and offsets x and y, then multiplies by w so that the GPU's divide by w gives the
        // same place back while w still drives perspective-correct interpolation. With scale 1/320
        // and offset -1, x = 480 becomes 0.5; with w = 2 it is stored as 1.0 and divided back to
        // 0.5.
        t("    gl_Position.xy = gl_Position.xy * u_xform.xy + u_xform.zw;");
        t("    gl_Position.xyz *= gl_Position.w;");
    } else if (has(kShaderSphereProjection)) {
        t("    Vertex = u_world * vec4(in_pos, 1.0);");
        t("    highp vec3 R = Vertex.xyz - u_eye.xyz;");
        t("    highp vec3 P = normalize(R);");
        // Flattens directions from the eye onto a disc: straight up lands on radius 1, the horizon
        // on 0.5, and straight down tends to the centre. Depth is distance times 0.002, so
        // anything beyond 500 units is clipped. LitBody's environment lookup uses the same
        // mapping, so the two must change together.
        t("    P.xy = normalize(P.xy) * (P.z * 0.5 + 0.5);");
        t("    gl_Position = vec4(P.xy, length(R) * 0.002, 1.0);");
    } else {
        if (has(kShaderInstanced))
            t("    Vertex = u_worldInstancing[gl_InstanceID] * vec4(in_pos, 1.0);");
        else
            t("    Vertex = u_world * vec4(in_pos, 1.0);");
        t("    gl_Position = u_proj * (u_view * Vertex);");
        t("    Normal = mat3(u_world) * in_normal;");
    }
    if (has(kShaderEnvMap | kShaderWaterReflection | kShaderSky)) {
        t("    v_reflectPos = Vertex.xyz;");
        t("    v_reflectNormal = normalize(Normal);");
    }
    if (has(kShaderWaterReflection | kShaderWaterRefraction)) {
        t("    v_ndc = gl_Position;");
        // A position of -1 to 1 maps to 0 to 1 and then, through tiling, to 0 to 0.25.
        t("    v_textureCoords = vec2(in_pos.x / 2.0 + 0.5, in_pos.y / 2.0 + 0.5) * tiling;");
    }
    if (has(kShaderClipPlane))
        t("    clipDistance = dot(Vertex, u_clipPlane);");
    if (has(kShaderShadowMap)) {
        t("    highp vec4 shadowCoord = u_projLight * u_viewLight * Vertex;");
        // The bias grows as the surface turns away from the sun, to keep it from shadowing itself:
        // 0.0001 when facing it, 0.01 when edge-on. u_sunDir is the direction the light travels,
        // hence the minus sign.
        t("    highp float bias = max(0.01 * pow(1.0 - dot(normalize(Normal), normalize(-u_sunDir)), 4.0), 0.0001);");
        t("    shadowCoord.z -= bias;");
        t("    shadowCoord /= shadowCoord.w;");
        t("    v_shadowProj = shadowCoord.xyz * 0.5 + 0.5;");
    }
    if (has(kShaderSunDiffuse))
        t("    diffuse = max(dot(normalize(Normal), normalize(-u_sunDir)), 0.0);");
    t("    v_tex0 = in_tex0;");
    t("    v_color = in_color;");
    // u_fogData holds the start distance and the inverse of the fade length. With 100 and 0.01, a
    // vertex 150 units from the eye gets 0.5 and one at 200 or more gets full fog.
    if (has(kShaderFog))
        t("    v_fog = clamp((length(Vertex.xyz - u_eye.xyz) - u_fogData.x) * u_fogData.y, 0.0, 1.0);");
    // The weights attribute serves here as a second vertex colour: factor 0 gives in_weights, 1
    // gives in_color. The blend comes before the material colour, which is then added to the
    // result.
    if (has(kShaderColorInterp))
        t("    v_color = mix(in_weights, v_color, u_colorInterp);");
    if (has(kShaderNormalAsColor)) {
        t("    v_color = vec4(normalize(Normal), 1.0);");
    } else if (!has(kShaderScreenSpace | kShaderNoMaterialColor | kShaderDepthOnly)) {
        if (has(kShaderMeshColors)) {
            t("    highp vec4 vertexNumber = vec4(float(gl_VertexID));");
            // Counts the ends that are at or below the vertex number. With ends 100 and 250,
            // vertex 99 is in run 0 and vertex 100 in run 1. Unused ends must lie above the draw's
            // last vertex number, or they are counted too and the index can reach 8, past the
            // array.
            t("    int run = int(dot(step(u_meshEnds[0], vertexNumber), vec4(1.0)) +");
            t("                  dot(step(u_meshEnds[1], vertexNumber), vec4(1.0)));");
            t("    mediump vec4 meshAmbient = u_meshAmbient[run];");
            t("    v_color.rgb += meshAmbient.rgb;");
            t("    v_color.a *= meshAmbient.a;");
        } else {
            t("    v_color.rgb += u_materialAmbient.rgb;");
            t("    v_color.a *= u_materialAmbient.a;");
        }
        // Reads the diffuse varying, so this bit also needs kShaderSunDiffuse. It brightens the
        // sum of vertex and ambient colour: 0.4 with diffuse 0.5 becomes 0.6.
        if (has(kShaderSunLitVertexColor))
            t("    v_color.rgb += v_color.rgb * diffuse;");
        t("    v_color = clamp(v_color, 0.0, 1.0);");
    }
    t("}");
}

// ---- 3. Fragment stage ----------------------------------------------------------

void LitBody(uint32_t f, bool borderClamp, Text& t)
{
    auto has = [f](uint32_t bits) { return (f & bits) != 0; };
    const bool water = has(kShaderWaterSurface);
    const bool waterScreen = has(kShaderWaterReflection | kShaderWaterRefraction);

    // Water declares color further down, once its scrolled coordinates exist. Exactly one of the
    // two declarations may be written.
    if (!water)
        t("    vec4 color = texture(tex0, v_tex0);");
    t("    float shadow = 0.0;");
    if (has(kShaderShadowMap)) {
        t("    vec2 poissonDisk[4] = vec2[](vec2(-0.94201624, -0.39906216), vec2(0.94558609, -0.76890725),");
        t("                                 vec2(-0.094184101, -0.92938870), vec2(0.34495938, 0.29387760));");
        // Outside the map shadow keeps its 0.0, so those surfaces stay lit. The closing brace
        // below depends on the same condition.
        if (!borderClamp)
            t("    if (v_shadowProj.x >= 0.0 && v_shadowProj.x <= 1.0 && v_shadowProj.y >= 0.0 && v_shadowProj.y <= 1.0) {");
        t("    float visibility = 0.0;");
        t("    for (int i = 0; i < 4; i++)");
        // Each of the four lookups returns how much of its sample is lit. With two lit and two
        // dark, visibility is 0.5, shadow is 0.15 and the colour is later scaled by 0.85.
        t("        visibility += 0.25 * texture(tex5, vec3(v_shadowProj.xy + poissonDisk[i] * 0.0005, v_shadowProj.z));");
        t("    shadow = 0.3 * (1.0 - visibility);");
        if (!borderClamp)
            t("    }");
    }
    if (has(kShaderSunDiffuse)) {
        // (1 - diffuse) to the 24th by squaring: a pow is an exp and a log per pixel,
        // which a software rasteriser calls out for one lane at a time.
        t("    float away = 1.0 - diffuse;");
        t("    float away3 = away * away * away;");
        t("    float away6 = away3 * away3;");
        t("    float away12 = away6 * away6;");
        // Taking the larger value keeps the two kinds of shade from adding up, so the darkening
        // stays within 0.3.
        if (has(kShaderShadowMap))
            t("    shadow = max(shadow, 0.3 * (away12 * away12));");
        else
            t("    shadow = 0.3 * (away12 * away12);");
    }
    if (water) {
        t("    vec2 uv = v_tex0 + vec2(u_moveFactor, u_moveFactor);");
        t("    vec4 color = texture(tex0, uv);");
    }
    if (waterScreen) {
        t("    float m = u_moveFactor * 3.0;");
        // Two samples scrolling differently make the ripple. Each shifts the lookup by up to 0.015
        // per axis, so D stays within 0.03.
        t("    vec2 d1 = (texture(tex6, vec2(v_textureCoords.x + m, v_textureCoords.y)).rg * 2.0 - 1.0) * waveStrength;");
        t("    vec2 d2 = (texture(tex6, vec2(-v_textureCoords.x + m, v_textureCoords.y + m)).rg * 2.0 - 1.0) * waveStrength;");
        t("    vec2 D = d1 + d2;");
        t("    vec2 ndc = (v_ndc.xy / v_ndc.w) / 2.0 + 0.5;");
    }
    if (water && !waterScreen) {
        t("    color = mix(color, vec4(0.2, 0.4, 0.6, 0.75), 0.7);");
        t("    color = mix(color, v_color, 0.5);");
    }
    if (has(kShaderWaterReflection)) {
        // The reflection is sampled upside down, hence 1.0 - ndc.y. The clamp keeps the ripple
        // from pushing the lookup over the texture's edge.
        t("    vec2 reflectUV = clamp(vec2(ndc.x, 1.0 - ndc.y) + D, 0.001, 0.999);");
        t("    color = mix(color, texture(tex8, reflectUV), 0.8);");
        t("    float fresnel = pow(dot(normalize(u_eye - v_reflectPos), vec3(0.0, 0.0, 1.0)), 0.5);");
        // Without refraction this block finishes the colour itself. Alpha runs from 0.4 seen from
        // straight above to 1.0 at a grazing angle; a dot product of 0.25 gives fresnel 0.5 and
        // alpha 0.5.
        if (!has(kShaderWaterRefraction)) {
            t("    color = mix(color, vec4(0.0, 0.3, 0.5, 0.65), 0.3);");
            t("    color = mix(color, v_color, 0.4);");
            t("    color.a = max(1.0 - fresnel, 0.4);");
        }
    }
    if (has(kShaderWaterRefraction)) {
        t("    vec2 refractUV = clamp(ndc + D, 0.001, 0.999);");
        // Seen from above, fresnel is 1 and the refraction replaces the colour so far; at a
        // grazing angle it is 0 and the reflection remains.
        t("    color = mix(color, texture(tex4, refractUV), fresnel);");
        t("    color = mix(color, vec4(0.0, 0.3, 0.5, 1.0), 0.15);");
        t("    color = mix(color, v_color, 0.3);");
    }
    // The water branches have already mixed in v_color, and shadow is not applied to them.
    if (!water) {
        t("    color *= v_color;");
        t("    color.rgb *= (1.0 - shadow);");
    }
    // Screen-space vertices have no world position, so their v_fog carries no real distance. Fog
    // is mixed in before the environment map, whose light is therefore added unfogged.
    if (has(kShaderFog) && !has(kShaderScreenSpace | kShaderNoMaterialColor | kShaderWaterSurface))
        t("    color.rgb = mix(color.rgb, u_fogColor.rgb, v_fog);");
    if (has(kShaderEnvMap) && !water) {
        t("    highp vec3 V = normalize(v_reflectPos - u_eye);");
        t("    highp vec3 R = reflect(V, v_reflectNormal);");
        // Turns the reflected direction into disc coordinates, then into 0 to 1 for the texture: R
        // = (1, 0, 0) gives (0.5, 0) and then (0.75, 0.5).
        t("    vec2 p = normalize(R.xy) * (R.z * 0.5 + 0.5) * 0.5 + 0.5;");
        t("    vec3 env = texture(tex2, p).rgb;");
        t("    highp vec3 L = normalize(u_sunPos - v_reflectPos);");
        t("    highp vec3 H = normalize(L + normalize(u_eye - v_reflectPos));");
        t("    vec3 sunColor = vec3(0.2, 0.2, 0.2);");
        t("    vec3 specular = sunColor * pow(max(dot(normalize(v_reflectNormal), H), 0.0), 50.0) * 0.4;");
        t("    vec3 diffuseTerm = max(dot(normalize(v_reflectNormal), L), 0.0) * diffuse * sunColor;");
        // A surface seen head-on reflects 0.15 of the map and one seen edge-on 0.7.
        t("    float fresnelEnv = clamp(pow(1.0 - dot(-V, v_reflectNormal), 3.5), 0.15, 0.7);");
        t("    env = pow(env, vec3(0.8)) * fresnelEnv * u_envMapCoef;");
        t("    color.rgb += diffuseTerm + specular + env;");
    }
    if (has(kShaderAlphaTest) && !water)
        t("    DoAlphaTest(color.a);");
    t("    FRAGCOLOR(color);");
}

void FragmentSource(uint32_t f, bool borderClamp, Text& t)
{
    auto has = [f](uint32_t bits) { return (f & bits) != 0; };

    Header(t);
    t("precision mediump float;");
    t("precision mediump int;");
    t("uniform sampler2D tex0;");
    t("uniform mediump vec4 u_fogColor;");
    t("out vec4 fragColor;");
    if (has(kShaderAlphaTest)) {
        t("void DoAlphaTest(float a) {");
        t("    if (a < 0.5) discard;");
        t("}");
    }
    // Precision is spelled out because this stage defaults to mediump, and a uniform used by both
    // stages must have the same precision in each or the program does not link.
    t("uniform highp vec3 u_eye;");
    t("uniform highp vec3 u_sunPos;");
    t("uniform highp vec3 u_sunDir;");
    if (has(kShaderEnvMap)) {
        t("uniform sampler2D tex2;");
        t("uniform float u_envMapCoef;");
    }
    // GLSL ES has no default precision for shadow samplers, so this one must name its own.
    if (has(kShaderShadowMap))
        t("uniform highp sampler2DShadow tex5;");
    if (has(kShaderWaterSurface))
        t("uniform float u_moveFactor;");
    if (has(kShaderWaterReflection))
        t("uniform sampler2D tex8;");
    if (has(kShaderWaterRefraction))
        t("uniform sampler2D tex4;");
    if (has(kShaderWaterReflection | kShaderWaterRefraction)) {
        t("FSIN highp vec4 v_ndc;");
        t("uniform sampler2D tex6;");
        t("FSIN highp vec2 v_textureCoords;");
        t("const float waveStrength = 0.015;");
    }
    if (has(kShaderClipPlane))
        t("FSIN mediump float clipDistance;");
    if (has(kShaderSunDiffuse))
        t("FSIN mediump float diffuse;");
    if (has(kShaderEnvMap | kShaderWaterReflection | kShaderSky)) {
        t("FSIN highp vec3 v_reflectPos;");
        t("FSIN highp vec3 v_reflectNormal;");
    }
    if (has(kShaderShadowMap))
        t("FSIN highp vec3 v_shadowProj;");
    if (has(kShaderSky)) {
        t("uniform mediump vec3 u_skySunDir;");
        t("uniform mediump vec3 u_skyColor;");
        t("uniform mediump vec3 u_skyTopColor;");
        t("uniform mediump vec3 u_sunColor;");
        t("uniform mediump vec4 u_cloudsColor;");
        t("uniform mediump vec4 u_cloudsTopColor;");
        t("uniform sampler2D tex1;");
    }
    if (has(kShaderFog))
        t("FSIN float v_fog;");
    t("FSIN vec4 v_color;");
    t("FSIN vec2 v_tex0;");
    t("void main(void) {");
    // Must be tested before the plain sky branch, which would also match. Both sky branches skip
    // the clip plane, the alpha test and LitBody.
    if (has(kShaderSky) && has(kShaderSkyClear)) {
        // The cloudy sky's terms with the density at 1: the clouds' share is nothing.
        t("    highp vec3 E = normalize(u_eye - v_reflectPos);");
        t("    vec3 colour = mix(u_skyColor, u_skyTopColor, abs(E.z));");
        // The sun's disc: a dot product of 0.995 or less gives 0, 0.9975 gives 0.5 and 1.0 gives
        // the full sun colour. E points from the sky to the eye, so u_skySunDir is compared in
        // that sense too.
        t("    float c = max(max(dot(u_skySunDir, E), 0.0) - 0.995, 0.0) * 200.0;");
        t("    colour = mix(colour, u_sunColor, c);");
        t("    FRAGCOLOR(vec4(colour, 1.0));");
    } else if (has(kShaderSky)) {
        t("    highp vec3 E = normalize(u_eye - v_reflectPos);");
        t("    vec3 N = normalize(texture(tex1, v_tex0).rgb * 2.0 - 1.0);");
        t("    float density = texture(tex0, v_tex0).g;");
        t("    float lighting = max(dot(u_skySunDir, N), 0.0);");
        t("    vec3 colour = mix(u_skyColor, u_skyTopColor, abs(dot(E, vec3(0.0, 0.0, 1.0))));");
        t("    float c = max(max(dot(u_skySunDir, E), 0.0) - 0.995, 0.0) * 200.0;");
        t("    vec3 cloud = mix(u_cloudsColor.rgb, u_cloudsTopColor.rgb, lighting);");
        t("    colour = mix(cloud, colour, density);");
        // Density 1 is open sky and 0 is full cloud, so multiplying by it hides the sun behind
        // clouds.
        t("    colour = mix(colour, u_sunColor, c * density);");
        t("    FRAGCOLOR(vec4(colour, 1.0));");
    } else {
        // Comes ahead of the depth-only and colour branches so that clipped pixels write no depth
        // either.
        if (has(kShaderClipPlane))
            t("    if (clipDistance < 0.0) discard;");
        // Without the alpha test main writes no colour, so the draw can be relied on for depth
        // alone. With it, the texture has to be read to cut holes, using the vertex alpha without
        // the material's.
        if (has(kShaderDepthOnly)) {
            if (has(kShaderAlphaTest)) {
                t("    vec4 color = texture(tex0, v_tex0) * v_color;");
                t("    DoAlphaTest(color.a);");
                t("    FRAGCOLOR(color);");
            }
        } else if (has(kShaderNormalAsColor)) {
            t("    FRAGCOLOR(v_color);");
        } else {
            LitBody(f, borderClamp, t);
        }
    }
    t("}");
}

}  // namespace

bool generateShaderSource(uint32_t flags, bool borderClamp, char* vertexText,
                          char* fragmentText, size_t capacity)
{
    // A null buffer fails before anything is written. Otherwise both stages are generated even if
    // the first was cut, and capacity applies to each buffer separately. After false, neither text
    // should be compiled.
    if (!vertexText || !fragmentText)
        return false;
    Text vertex(vertexText, capacity);
    VertexSource(flags, vertex);
    Text fragment(fragmentText, capacity);
    FragmentSource(flags, borderClamp, fragment);
    return vertex.ok() && fragment.ok();
}

}  // namespace rw::gl3
