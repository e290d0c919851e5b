#version 300 es
#define VSIN(index) layout(location = index) in
#define VSOUT out
#define FSIN in
#define FRAGCOLOR(c) (fragColor = c)
precision mediump float;
precision mediump int;
uniform sampler2D tex0;
uniform mediump vec4 u_fogColor;
out vec4 fragColor;
uniform highp vec3 u_eye;
uniform highp vec3 u_sunPos;
uniform highp vec3 u_sunDir;
uniform float u_moveFactor;
uniform sampler2D tex8;
uniform sampler2D tex4;
FSIN highp vec4 v_ndc;
uniform sampler2D tex6;
FSIN highp vec2 v_textureCoords;
const float waveStrength = 0.015;
FSIN highp vec3 v_reflectPos;
FSIN highp vec3 v_reflectNormal;
FSIN vec4 v_color;
FSIN vec2 v_tex0;
void main(void) {
    float shadow = 0.0;
    vec2 uv = v_tex0 + vec2(u_moveFactor, u_moveFactor);
    vec4 color = texture(tex0, uv);
    float m = u_moveFactor * 3.0;
    vec2 d1 = (texture(tex6, vec2(v_textureCoords.x + m, v_textureCoords.y)).rg * 2.0 - 1.0) * waveStrength;
    vec2 d2 = (texture(tex6, vec2(-v_textureCoords.x + m, v_textureCoords.y + m)).rg * 2.0 - 1.0) * waveStrength;
    vec2 D = d1 + d2;
    vec2 ndc = (v_ndc.xy / v_ndc.w) / 2.0 + 0.5;
    vec2 reflectUV = clamp(vec2(ndc.x, 1.0 - ndc.y) + D, 0.001, 0.999);
    color = mix(color, texture(tex8, reflectUV), 0.8);
    float fresnel = pow(dot(normalize(u_eye - v_reflectPos), vec3(0.0, 0.0, 1.0)), 0.5);
    vec2 refractUV = clamp(ndc + D, 0.001, 0.999);
    color = mix(color, texture(tex4, refractUV), fresnel);
    color = mix(color, vec4(0.0, 0.3, 0.5, 1.0), 0.15);
    color = mix(color, v_color, 0.3);
    FRAGCOLOR(color);
}
