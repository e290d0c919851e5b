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
FSIN vec4 v_color;
FSIN vec2 v_tex0;
void main(void) {
    vec4 color = texture(tex0, v_tex0);
    float shadow = 0.0;
    color *= v_color;
    color.rgb *= (1.0 - shadow);
    FRAGCOLOR(color);
}
