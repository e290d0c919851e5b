#pragma once
// The advert editor's two web catalogues, realistic in shape and text, served on 127.0.0.1
// to the real web client; shared by the screen tests and the whole-app test.

#include <string>

#include "tests/support/ServedWebCatalogues.h"

namespace smifixture {

// Kind 0, property: houses, flats and businesses (an item block, then a detail block),
// vehicles at row 3 (classes; the vehicles come from the second file), garages at row 4,
// accessories at row 5. Kind 1, interviews: clubs whose items are the venues.
inline const char* const kBody = R"([
 {"title":"Имущество","body":[
  {"title":"Дома","text_for_ad":"дом","column":1,"type":1,"isOn":true,"body":[
    {"title":"Район:","body":[
      {"title":"Центр","title_ios":"В центре","text_for_ad":"в центре","column":2,"type":1},
      {"title":"Окраина","text_for_ad":"на окраине","column":2,"type":1}]},
    {"title":"Состояние:","body":[
      {"title":"Новый","text_for_ad":"в новом состоянии","column":3,"type":1},
      {"title":"С ремонтом","title_ios":"С ремонтом","text_for_ad":"с ремонтом","column":3,"type":1}]}]},
  {"title":"Квартиры","text_for_ad":"квартиру","column":1,"type":1,"body":[
    {"title":"Комнат:","body":[
      {"title":"Одна","text_for_ad":"однокомнатную","column":2,"type":1},
      {"title":"Две","text_for_ad":"двухкомнатную","column":2,"type":1}]},
    {"title":"Этаж:","body":[
      {"title":"Первый","text_for_ad":"на первом этаже","column":3,"type":1},
      {"title":"Последний","text_for_ad":"на последнем этаже","column":3,"type":1}]}]},
  {"title":"Бизнес","text_for_ad":"бизнес","column":1,"type":1,"body":[
    {"title":"Вид:","body":[
      {"title":"Магазин","text_for_ad":"магазин","column":2,"type":1},
      {"title":"АЗС","text_for_ad":"АЗС","column":2,"type":1}]},
    {"title":"Район:","body":[
      {"title":"Юг","text_for_ad":"на юге","column":3,"type":1}]}]},
  {"title":"Транспорт","text_for_ad":"автомобиль","column":1,"type":2,"body":[
    {"title":"Классы:","body":[
      {"title":"Низкий класс","text_for_ad":"низкого класса","column":2,"type":2},
      {"title":"Средний класс","text_for_ad":"среднего класса","column":2,"type":2},
      {"title":"Высокий класс","text_for_ad":"высокого класса","column":2,"type":2},
      {"title":"Уникальные","text_for_ad":"уникальный","column":2,"type":2},
      {"title":"Мотоциклы","text_for_ad":"мотоцикл","column":2,"type":2}]}]},
  {"title":"Гаражи","text_for_ad":"гараж","column":1,"type":1,"body":[
    {"title":"Мест:","body":[
      {"title":"Одно","text_for_ad":"на одно место","column":2,"type":1},
      {"title":"Два","text_for_ad":"на два места","column":2,"type":1}]},
    {"title":"Ворота:","body":[
      {"title":"Автоматические","text_for_ad":"с автоматическими воротами","column":3,"type":1}]}]},
  {"title":"Аксессуары","text_for_ad":"аксессуар","column":1,"type":3,"body":[
    {"title":"Аксессуары:"}]}]},
 {"title":"Собеседования","body":[
  {"title":"Армия","text_for_ad":"в Армию","column":1,"type":4,"body":[
    {"title":"Место:","body":[
      {"title":"База","text_for_ad":"","column":2,"type":4},
      {"title":"Стадион","text_for_ad":"","column":2,"type":4}]}]},
  {"title":"Полиция","text_for_ad":"в Полицию","column":1,"type":4,"body":[
    {"title":"Место:","body":[
      {"title":"База","text_for_ad":"","column":2,"type":4},
      {"title":"Стадион","text_for_ad":"","column":2,"type":4}]}]}]}
])";

inline const char* const kCars = R"({
 "lowClass":[{"id":400,"name":"ВАЗ 2107"},{"id":401,"name":"Москвич 412","name_ios":null}],
 "middleClass":[{"id":410,"name":"Toyota Camry"},{"id":411,"name":"Skoda Octavia"}],
 "highClass":[{"id":420,"name":"BMW M5","name_ios":"BMW M5 F90"},{"id":421,"name":"Mercedes E63"},
              {"id":422,"name":"Audi RS6"}],
 "motoClass":[{"id":430,"name":"Урал"},{"id":431,"name":"Yamaha R1"}],
 "uniqueClass":[{"id":440,"name":"Чайка"}],
 "accessories":[{"id":1,"name":"Очки","isOn":false},{"id":2,"name":"Шляпа","name_ios":"Шляпа-котелок"},
                {"id":3,"name":"Рюкзак"}]
})";

// The editor's catalogues, fetched by the web client, which becomes API::shared() while this
// lives. An empty text leaves its file out.
class ServedSMICatalogues : public ServedWebCatalogues {
public:
    explicit ServedSMICatalogues(const std::string& body = kBody, const std::string& cars = kCars)
        : ServedWebCatalogues("smi-catalogues", {{"client/smi_editor_body.json", body}, {"cars-and-accessories.json", cars}})
    {
    }
};

}  // namespace smifixture
