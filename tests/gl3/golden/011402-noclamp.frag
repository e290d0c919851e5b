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
void DoAlphaTest(float a) {
    if (a < 0.5) discard;
}
uniform highp vec3 u_eye;
uniform highp vec3 u_sunPos;
uniform highp vec3 u_sunDir;
uniform highp sampler2DShadow tex5;
FSIN mediump float diffuse;
FSIN highp vec3 v_shadowProj;
FSIN float v_fog;
FSIN vec4 v_color;
FSIN vec2 v_tex0;
void main(void) {
    vec4 color = texture(tex0, v_tex0);
    float shadow = 0.0;
    vec2 poissonDisk[4] = vec2[](vec2(-0.94201624, -0.39906216), vec2(0.94558609, -0.76890725),
                                 vec2(-0.094184101, -0.92938870), vec2(0.34495938, 0.29387760));
    if (v_shadowProj.x >= 0.0 && v_shadowProj.x <= 1.0 && v_shadowProj.y >= 0.0 && v_shadowProj.y <= 1.0) {
    float visibility = 0.0;
    for (int i = 0; i < 4; i++)
        visibility += 0.25 * texture(tex5, vec3(v_shadowProj.xy + poissonDisk[i] * 0.0005, v_shadowProj.z));
    shadow = 0.3 * (1.0 - visibility);
    }
    float away = 1.0 - diffuse;
    float away3 = away * away * away;
    float away6 = away3 * away3;
    float away12 = away6 * away6;
    shadow = max(shadow, 0.3 * (away12 * away12));
    color *= v_color;
    color.rgb *= (1.0 - shadow);
    color.rgb = mix(color.rgb, u_fogColor.rgb, v_fog);
    DoAlphaTest(color.a);
    FRAGCOLOR(color);
}
