// The character screen: four catalogues of clothing, each item applied by its picture button and
// unlocked for cash by its lock button.
#pragma once

#include <string>
#include <vector>

#include "flow/Menu.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"

namespace cm {

class CharacterCreation : public Component {
 public:
  // One item of each catalogue; the same shape with the category's word in the names.
  struct Hair {
    std::string Hair_MainTexture;   // picture name
    Ref<SceneObject> HairBtn;       // applies the item; shown while unlocked
    Ref<SceneObject> LockHair_Btn;  // unlocks it; shown while locked
    int Hair_worth = 0;             // cash
    std::string PrefName;           // profile key: 1 when unlocked
    static void DescribeRecord(FieldList<Hair>& f);
  };
  struct Shirt {
    std::string Shirt_MainTexture;
    Ref<SceneObject> ShirtBtn;
    Ref<SceneObject> LockShirt_Btn;
    int Shirt_worth = 0;
    std::string PrefName;
    static void DescribeRecord(FieldList<Shirt>& f);
  };
  struct Jeans {
    std::string Jeans_MainTexture;
    Ref<SceneObject> JeansBtn;
    Ref<SceneObject> LockJeans_Btn;
    int Jeans_worth = 0;
    std::string PrefName;
    static void DescribeRecord(FieldList<Jeans>& f);
  };
  struct Shoe {
    std::string Shoe_MainTexture;
    Ref<SceneObject> ShoeBtn;
    Ref<SceneObject> LockShoe_Btn;
    int Shoe_worth = 0;
    std::string PrefName;
    static void DescribeRecord(FieldList<Shoe>& f);
  };

  static void Describe(TypeBuilder<CharacterCreation>& t);

  Ref<SceneObject> Model;  // the preview, hidden when the screen starts
  Ref<Menu> StorMenu;      // the cash store, opened when an unlock lacks the cash
  Ref<Menu> CharacterMenu;
  // Names of the shared materials whose main picture shows the chosen item.
  std::string Hair_Mat, Shirt_Mat, Jeans_Mat, Shoe_Mat;
  std::vector<Hair> _Hair;
  std::vector<Shirt> _Shirt;
  std::vector<Jeans> _Jeans;
  std::vector<Shoe> _Shoe;

  void start() override;

  void ChangeHair(int i);
  void ChangeShirt(int i);
  void ChangeJeans(int i);
  void ChangeShoe(int i);
  void UnlockHair(int i);
  void UnlockShirt(int i);
  void UnlockJeans(int i);
  void UnlockShoe(int i);
  void ModelActive();
  void ModelDeactive();
};

}  // namespace cm
