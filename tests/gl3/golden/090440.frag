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
uniform sampler2D tex2;
uniform float u_envMapCoef;
FSIN mediump float diffuse;
FSIN highp vec3 v_reflectPos;
FSIN highp vec3 v_reflectNormal;
FSIN float v_fog;
FSIN vec4 v_color;
FSIN vec2 v_tex0;
void main(void) {
    vec4 color = texture(tex0, v_tex0);
    float shadow = 0.0;
    float away = 1.0 - diffuse;
    float away3 = away * away * away;
    float away6 = away3 * away3;
    float away12 = away6 * away6;
    shadow = 0.3 * (away12 * away12);
    color *= v_color;
    color.rgb *= (1.0 - shadow);
    color.rgb = mix(color.rgb, u_fogColor.rgb, v_fog);
    highp vec3 V = normalize(v_reflectPos - u_eye);
    highp vec3 R = reflect(V, v_reflectNormal);
    vec2 p = normalize(R.xy) * (R.z * 0.5 + 0.5) * 0.5 + 0.5;
    vec3 env = texture(tex2, p).rgb;
    highp vec3 L = normalize(u_sunPos - v_reflectPos);
    highp vec3 H = normalize(L + normalize(u_eye - v_reflectPos));
    vec3 sunColor = vec3(0.2, 0.2, 0.2);
    vec3 specular = sunColor * pow(max(dot(normalize(v_reflectNormal), H), 0.0), 50.0) * 0.4;
    vec3 diffuseTerm = max(dot(normalize(v_reflectNormal), L), 0.0) * diffuse * sunColor;
    float fresnelEnv = clamp(pow(1.0 - dot(-V, v_reflectNormal), 3.5), 0.15, 0.7);
    env = pow(env, vec3(0.8)) * fresnelEnv * u_envMapCoef;
    color.rgb += diffuseTerm + specular + env;
    FRAGCOLOR(color);
}
