#pragma once
// The tuning catalogue the screen tests and the whole-app tests serve through the web
// client.

namespace tuningtest {

// A tuning catalogue as the web configuration serves it: horns, exhaust sounds, strobes,
// high beam, rims, hydraulics and air suspension, and parts no styling or wheels list
// keeps (a launch control, a spoiler).
inline const char* kTuneItems = R"({"array":[
 {"id":601,"type":27,"selector":1,"tuneId":24,"name":"Спорт","imageId":"t_horn_icon","currency":0,"def":1},
 {"id":602,"type":27,"selector":1,"tuneId":14,"name":"Грузовик","imageId":"t_horn_icon","currency":0,"def":1},
 {"id":701,"type":28,"selector":1,"tuneId":1,"name":"Прямоток","imageId":"t_exhaust_sound_icon","currency":0,"def":1},
 {"id":702,"type":28,"selector":1,"tuneId":2,"name":"Спорт","imageId":"t_exhaust_sound_icon","currency":0,"def":1},
 {"id":801,"type":20,"selector":1,"tuneId":0,"name":"Синие","imageId":"t_stroboscope_icon","currency":0,"def":1},
 {"id":802,"type":20,"selector":1,"tuneId":4,"name":"Красные","imageId":"t_stroboscope_icon","currency":0,"def":1},
 {"id":901,"type":26,"selector":1,"tuneId":1,"name":"Ксенон","imageId":"light1","currency":0,"def":1},
 {"id":1101,"type":24,"selector":1,"tuneId":1073,"name":"Диски R17","imageId":"t_disks_icon","currency":0,"def":1},
 {"id":1102,"type":24,"selector":1,"tuneId":1080,"name":"Диски Спорт","imageId":"t_disks_icon","currency":0,"def":1},
 {"id":1201,"type":21,"selector":1,"tuneId":1,"name":"Гидравлика","imageId":"t_hydraulics_icon","currency":0,"def":1},
 {"id":1301,"type":23,"selector":1,"tuneId":1,"name":"Пневмо","imageId":"t_pnevmo_icon","currency":0,"def":1},
 {"id":1401,"type":22,"selector":1,"tuneId":1,"name":"Лаунч","imageId":"nitro","currency":0,"def":1},
 {"id":1501,"type":6,"selector":1,"tuneId":1,"name":"Спойлер","imageId":"t_spoiler_sport","currency":0,"def":1}]})";
inline const char* kTuneVinyls = R"([{"id":1,"nameVinyl":"Stripes"},{"id":2,"nameVinyl":"Flames"}])";

}  // namespace tuningtest
