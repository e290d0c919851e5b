#pragma once
// The ped world with the sample world's skinned figure as the ped model, and one ped of
// it standing at rest (every bone at its bind offset, no rotation).

#include "tests/peds/PedTestSupport.h"
#include "tools/worldgen/PedFigure.h"

class PedFigureWorld : public PedWorld
{
protected:
    PedFigureWorld()
    {
        pedModel->DeleteRwObject();
        pedModel->SetClump(Worldgen_PedFigureClump("figure"));
        ped = NewPed();
        RestPose();
    }
    ~PedFigureWorld() override { delete ped; }

    // Every bone at its bind offset with no rotation, as an animation would leave it.
    void RestPose()
    {
        CAnimBlendClumpData* data = RpAnimBlendClumpGetData(ClumpOf(ped));
        ASSERT_TRUE(data && data->skinned);
        for (int32_t i = 0; i < data->numFrames; ++i) {
            auto* key = static_cast<rw::HAnimKeyFrame*>(data->frames[i].target);
            key->t = {data->frames[i].resetPos.x, data->frames[i].resetPos.y, data->frames[i].resetPos.z};
            key->q = {0, 0, 0, 1};
        }
        ped->GetMatrix().UpdateRW();
        ped->UpdateRwFrame();
        ped->UpdateSkinnedBones();
    }

    CVector Bone(int32_t id)
    {
        const rw::Matrix* m = ped->GetBoneMatrix(id);
        EXPECT_NE(m, nullptr) << "bone " << id;
        return m ? CVector(m->pos.x, m->pos.y, m->pos.z) : CVector(0, 0, 0);
    }

    CCivilianPed* ped = nullptr;
};

