#pragma once
// Messages of the family and faction screens as the game server sends them, and the web
// catalogues of the faction exchange, for a family "Северные Волки" of six members and a
// police officer four ranks up; shared by the screen tests and the whole-app tests.

#include <string>

namespace familyfixture {

// The family record: 1,500,000 tokens, 245,000 on the second panel, the wreath, three new
// adverts; the player Дмитрий_Волков, id 27.
inline const char* kOpening =
    R"({"o":1,"b":3,"is":1,"j":245000,"k":1,"m":1500000,"n":"Северные Волки","pi":27,)"
    R"("pn":"Дмитрий_Волков","y":3})";

// The menu's opening with the family's summary: 18 members, reputation 1340, skin 287.
inline const char* kMenu =
    R"({"t":5,"am":18,"ug":[2,5,1,5,3,5],"my":[1250000,5000000],"ms":[3400,10000],"mk":[12,50],)"
    R"("kb":[8,20],"bt":[15,40],"pn":[2400,8000],"s":287,"r":1340})";

// The members page: ranks 9, 7, 5, 5, 2, 1; online, online, offline, online, offline, online.
inline const char* kMembers =
    R"({"t":5,"id":2,"np":["Дмитрий_Волков","Анна_Смирнова","Игорь_Петров","Олег_Морозов",)"
    R"("Мария_Козлова","Сергей_Белов"],"rs":[9,1,7,1,5,0,5,1,2,0,1,1]})";

// A member's details: level, post, reprimands, phone, mute and rank.
inline std::string Details(int rank, int reprimands = 0, int mute = 0, const char* post = "Глава семьи", int skin = 287)
{
    return R"({"t":5,"id":2,"s":1,"r":1,"sk":)" + std::to_string(skin) + R"(,"rb":34,"rn":")" + post +
           R"(","rv":)" + std::to_string(reprimands) + R"(,"rp":5553412,"m":)" + std::to_string(mute) +
           R"(,"rk":)" + std::to_string(rank) + "}";
}

// The safe's contents after a deposit: money, materials, masks, canisters, armour.
inline const char* kSafeContents = R"({"t":5,"id":3,"np":[1300000,3400,12,8,15]})";

// The faction: МВД (6), ranks 1 to 3 obtained, 4 current (35 of 60), 5 next, 840 tokens.
inline const char* kFaction =
    R"({"o":1,"page":1,"fraction_id":6,"rank_status":[4,4,4,1,2,0,0,0,0,0],"rank_progress":[35,60],)"
    R"("fraction_tokens_value":840})";

// The faction store and the inventory catalogue of the exchange: the case (no item), then
// goods with items; the last good's item is not in the inventory.
inline const char* kFactionStore = R"({"fractionMenuStore":[
 {"uniqueID":1,"title":"Кейс полицейского","typeID":0,"objectID":0,"itemID":0,"price":150},
 {"uniqueID":2,"title":"Бронежилет","typeID":1,"objectID":1242,"itemID":31,"price":80},
 {"uniqueID":3,"title":"Аптечка","typeID":1,"objectID":11738,"itemID":1,"price":25},
 {"uniqueID":4,"title":"Рация","typeID":1,"objectID":7344,"itemID":44,"price":40},
 {"uniqueID":5,"title":"Фонарик","typeID":1,"objectID":7374,"itemID":45,"price":30},
 {"uniqueID":6,"title":"Форма патрульного","typeID":2,"objectID":7390,"itemID":134,"price":120},
 {"uniqueID":7,"title":"Служебный жетон","typeID":1,"objectID":1581,"itemID":999,"price":10}]})";

inline const char* kInventory = R"({"array":[
 {"id":1,"name":"Аптечка","desc":"Восстанавливает здоровье","modelid":11738,"weight":0.5,"addw":0,"fold":1,
  "shiftX":0,"shiftY":0,"shiftZ":0,"x":-10,"y":0,"z":20,"zoom":1.1},
 {"id":31,"name":"Бронежилет","desc":"Защищает от пуль","modelid":1242,"weight":3,"addw":0,"fold":0,
  "shiftX":0,"shiftY":0.2,"shiftZ":0,"x":0,"y":0,"z":0,"zoom":1},
 {"id":44,"name":"Рация","desc":"Связь с отделом","modelid":7344,"weight":0.4,"addw":0,"fold":0,
  "shiftX":0.1,"shiftY":0,"shiftZ":0,"x":0,"y":0,"z":0,"zoom":1},
 {"id":45,"name":"Фонарик","desc":"Светит в темноте","modelid":7374,"weight":0.3,"addw":0,"fold":0,
  "shiftX":0,"shiftY":0,"shiftZ":0,"x":0,"y":0,"z":0,"zoom":1},
 {"id":134,"name":"Комплект одежды","desc":"Меняет облик","modelid":7390,"weight":0.8,"addw":0,"fold":1,
  "shiftX":0,"shiftY":0,"shiftZ":0.3,"x":0,"y":0,"z":0,"zoom":1}]})";

// A family catalogue with only chat colours, odd ones among them; the other lists empty.
inline const char* kFamilyColoursCatalogue = R"({"Tasks":[],"Shop":[],"Upgrade":[],"RewardTop":[],"Colors":[
 {"id":1,"title":"Белый","color":"#FFFFFF"},
 {"id":2,"title":"Алый","color":"#E2310C"},
 {"id":3,"title":"Изумрудный","color":"22AA44"},
 {"id":4,"title":"Небесный","color":" #0CAFE2 "},
 {"id":5,"title":"Дымчатый","color":"22AA4480"},
 {"id":6,"title":"Без цвета","color":"22AA4"}]})";

// The documents catalogue: two documents of МВД, one of another faction, then a third of
// МВД in a second entry; each test has three questions of four answers.
inline const char* kFactionDocuments = R"({"fractionMenuDocuments":[
 {"fractionID":6,"fractionDocuments":[
  {"documentID":11,"documentTitle":"Устав МВД","documentsContent":"Сотрудник полиции обязан защищать жизнь, здоровье, права и свободы граждан, противодействовать преступности и охранять общественный порядок.","documentTesting":[
   {"testingQuestion":"Кого защищает сотрудник полиции?","testingAnswers":["Граждан","Только себя","Начальство","Никого"]},
   {"testingQuestion":"Что охраняет полиция?","testingAnswers":["Общественный порядок","Казино","Автосалон","Пляж"]},
   {"testingQuestion":"С чем борется полиция?","testingAnswers":["С преступностью","С погодой","С пробками","С модой"]}]},
  {"documentID":12,"documentTitle":"Кодекс патрульного","documentsContent":"Патрульный представляется гражданину, называет должность и фамилию, объясняет причину обращения и предъявляет удостоверение по первому требованию.","documentTesting":[
   {"testingQuestion":"С чего начинается обращение к гражданину?","testingAnswers":["С приветствия и представления","С требования документов","С досмотра","С задержания"]},
   {"testingQuestion":"Что предъявляет патрульный по требованию?","testingAnswers":["Удостоверение","Жетон семьи","Права","Паспорт"]},
   {"testingQuestion":"Что патрульный объясняет гражданину?","testingAnswers":["Причину обращения","Свой маршрут","Погоду","Ничего"]}]}]},
 {"fractionID":2,"fractionDocuments":[
  {"documentID":21,"documentTitle":"Устав армии","documentsContent":"Чужой документ","documentTesting":[
   {"testingQuestion":"?","testingAnswers":["a","b","c","d"]}]}]},
 {"fractionID":6,"fractionDocuments":[
  {"documentID":13,"documentTitle":"Правила задержания","documentsContent":"Задержание проводится при наличии оснований; задержанному разъясняют его права.","documentTesting":[
   {"testingQuestion":"Что разъясняют задержанному?","testingAnswers":["Его права","Меню столовой","Правила игры","Ничего"]},
   {"testingQuestion":"Когда проводится задержание?","testingAnswers":["При наличии оснований","Всегда","Никогда","По пятницам"]},
   {"testingQuestion":"Кто проводит задержание?","testingAnswers":["Сотрудник полиции","Прохожий","Таксист","Продавец"]}]}]}]})";

// The documents page: the first document passed, the other two not.
inline const char* kDocumentsPage = R"({"page":4,"document_status":[1,0,0]})";

// The tasks catalogue: МВД's tasks for ranks 1-10, 3-5 and 5-10, a penalty, one for rank
// 2 only given with one bound, and another faction's.
inline const char* kFactionTasks = R"({"fractionTask":[
 {"fractionID":6,"taskList":[
  {"taskID":301,"taskTitle":"Патруль района","taskInfo":"Патрулируйте центральный район 10 минут.","taskDescription":"Объезжайте улицы центра и останавливайте нарушителей.","taskMoney":12000,"taskPoint":15,"taskToken":5,"taskAccess":[1,10]},
  {"taskID":302,"taskTitle":"Пост ДПС","taskInfo":"Отстойте смену на посту у въезда в город.","taskDescription":"Проверяйте документы водителей и состояние машин.","taskMoney":18000,"taskPoint":20,"taskToken":0,"taskAccess":[3,5]},
  {"taskID":303,"taskTitle":"Облава","taskInfo":"Проведите облаву на склад.","taskDescription":"Только для старших офицеров.","taskMoney":40000,"taskPoint":40,"taskToken":10,"taskAccess":[5,10]},
  {"taskID":304,"taskTitle":"Прогул смены","taskInfo":"Штраф за пропуск смены.","taskDescription":"Пропущенная смена снимает очки.","taskMoney":0,"taskPoint":-5,"taskToken":0,"taskAccess":[1,10]},
  {"taskID":305,"taskTitle":"Стажировка","taskInfo":"-","taskDescription":"-","taskMoney":1,"taskPoint":1,"taskToken":1,"taskAccess":[2]}]},
 {"fractionID":3,"taskList":[
  {"taskID":401,"taskTitle":"Вызов скорой","taskInfo":"-","taskDescription":"-","taskMoney":1,"taskPoint":1,"taskToken":1,"taskAccess":[1,10]}]}]})";

// The faction's staff list (kept by the main screen) and the page that opens the staff:
// five members, account ids 501-505; ranks 4, 10, 4, 1, 7; online, offline, online,
// unknown (2), offline.
inline const char* kStaffList =
    R"({"page":9,"type":0,"np":["Иван_Орлов","Пётр_Соколов","Анна_Смирнова","Олег_Морозов","Мария_Козлова"],)"
    R"("rs":[501,4,1,502,10,0,503,4,1,504,1,2,505,7,0]})";
inline const char* kStaffPage = R"({"page":9,"type":1})";

// A member's details as the server answers the request for them.
inline std::string StaffDetails(const char* nickname, int rank, int reprimand, const char* post, int skin = 280)
{
    return R"({"page":9,"type":2,"nickname":")" + std::string(nickname) + R"(","skin_id":)" + std::to_string(skin) +
           R"(,"level":34,"rank_name":")" + post + R"(","rank":)" + std::to_string(rank) +
           R"(,"reprimand":)" + std::to_string(reprimand) + R"(,"phone":"555-34-12"})";
}

}  // namespace familyfixture
