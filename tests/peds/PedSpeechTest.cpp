// Ped speech: which comment waits, when it plays and what reaches the ped's audio entity.

#include <vector>

#include "src/camera/Camera.h"
#include "src/core/FrontEndSettings.h"
#include "src/peds/PedSpeech.h"
#include "tests/peds/PedTestSupport.h"

namespace {

struct Played {
    int32_t entity;
    int32_t comment;
    float parameter;
};

class PedSpeech : public PedWorld
{
protected:
    PedSpeech()
    {
        played.clear();
        gPedCommentSink = [](int32_t entity, int32_t comment, float parameter) {
            played.push_back({entity, comment, parameter});
        };
        gCamera.matrix.position = CVector(0, 0, 10);
        gCamera.averageSpeed = 0.0f;
        ped = NewPed();
        At(100000);
    }
    ~PedSpeech() override
    {
        delete ped;
        gPedCommentSink = PedSpeech_QueueOnAudioEntity;
        gCamera.matrix.position = savedCamera;
        gCamera.averageSpeed = savedSpeed;
        gGermanLanguageFlag = savedGerman;
    }

    static void At(uint32_t ms) { CTimer::SetTimeInMilliseconds(ms); }
    // The comments that reached the ped's audio entity since the last call.
    std::vector<int32_t> Heard()
    {
        std::vector<int32_t> ids;
        for (const Played& p : played) {
            EXPECT_EQ(p.entity, ped->m_audioEntity);
            EXPECT_EQ(p.parameter, 1.0f);
            ids.push_back(p.comment);
        }
        played.clear();
        return ids;
    }

    static inline std::vector<Played> played;
    CCivilianPed* ped = nullptr;
    CVector savedCamera = gCamera.matrix.position;
    float savedSpeed = gCamera.averageSpeed;
    uint8_t savedGerman = gGermanLanguageFlag;
};

using Ids = std::vector<int32_t>;

// A lower id replaces a waiting higher one; ids outside the table never wait, whatever
// waits already.
TEST_F(PedSpeech, TheMostImportantAskedCommentWaitsAndUnknownIdsAreRefused)
{
    struct Case {
        Ids asked;
        int32_t waiting;
    };
    const Case cases[] = {
        {{139, 140}, 139}, {{140, 139}, 139}, {{150, 104, 121}, 104}, {{159}, 159},
        {{103}, 205},      {{160}, 205},      {{204, 205, 0xFFFF}, 205}, {{150, 103, 60000}, 150},
    };
    for (const Case& c : cases) {
        ped->m_queuedComment = kPedCommentNone;
        for (int32_t id : c.asked)
            ped->Say(static_cast<uint16_t>(id));
        EXPECT_EQ(ped->m_queuedComment, c.waiting) << testing::PrintToString(c.asked);
    }
    ped->m_queuedComment = kPedCommentNone;
    ped->m_pendingSpeech = 70000;  // not a 16-bit id at all
    ped->ProcessPendingRemarks();
    EXPECT_EQ(ped->m_queuedComment, kPedCommentNone);
    EXPECT_EQ(ped->m_pendingSpeech, -1);
    ped->ProcessSpeech();
    EXPECT_EQ(Heard(), Ids{});
}

// A comment plays once the ped's silence is over, then silences it for after + [0, random)
// ms; the same id may only be asked again after repeat + [0, random) ms, except 104.
TEST_F(PedSpeech, CommentsWaitOutTheSilenceAndTheSameIdWaitsOutItsRepeat)
{
    ped->Say(121);
    ped->ProcessSpeech();
    EXPECT_EQ(Heard(), Ids{121});
    EXPECT_EQ(ped->m_lastComment, 121);
    EXPECT_EQ(ped->m_lastCommentTime, 100000u);
    EXPECT_GE(ped->m_commentAllowedTime, 100000u + 800u);
    EXPECT_LT(ped->m_commentAllowedTime, 100000u + 1000u);

    struct Case {
        uint32_t afterMs;
        bool taken;
    };
    for (const Case& c : {Case{900, false}, Case{999, false}, Case{1500, true}}) {
        At(100000 + c.afterMs);
        ped->m_queuedComment = kPedCommentNone;
        ped->Say(121);
        EXPECT_EQ(ped->m_queuedComment == 121, c.taken) << c.afterMs;
    }

    // Inside the silence another id waits; it plays when the silence is over.
    At(100000);
    ped->m_commentAllowedTime = 100500;
    ped->m_queuedComment = kPedCommentNone;
    ped->Say(140);
    for (uint32_t t : {100100u, 100500u})
        At(t), ped->ProcessSpeech();
    EXPECT_EQ(Heard(), Ids{});
    At(100501);
    ped->ProcessSpeech();
    EXPECT_EQ(Heard(), Ids{140});

    // The death comment ignores both the repeat and the silence.
    ped->m_lastComment = 104;
    ped->m_commentAllowedTime = 200000;
    ped->Say(104);
    ped->ProcessSpeech();
    EXPECT_EQ(Heard(), Ids{104});
}

// The faster the camera moves, the fewer ids get through.
TEST_F(PedSpeech, AFastCameraLetsOnlyTheImportantCommentsThrough)
{
    struct Case {
        float speed;
        Ids taken;
    };
    const Case cases[] = {
        {1.7f, {105, 106, 107}},
        {1.3f, {104, 105, 106, 107, 138, 143}},
        {1.0f, {104, 105, 106, 107, 109, 121, 138, 143, 145, 146, 147}},
        {0.5f, {}},  // every id
    };
    for (const Case& c : cases) {
        gCamera.averageSpeed = c.speed;
        for (int32_t id = kPedCommentFirst; id <= kPedCommentLast; ++id) {
            ped->m_queuedComment = kPedCommentNone;
            ped->m_lastComment = kPedCommentNone;
            ped->Say(static_cast<uint16_t>(id));
            bool expected = c.taken.empty();
            for (int32_t t : c.taken)
                expected = expected || t == id;
            EXPECT_EQ(ped->m_queuedComment == id, expected) << "speed " << c.speed << " id " << id;
        }
    }
    gCamera.averageSpeed = 0.0f;
    ped->m_queuedComment = kPedCommentNone;
    ped->SetPosition(CVector(10, 20, 13.01f));  // more than 3 above the camera
    ped->Say(104);
    EXPECT_EQ(ped->m_queuedComment, kPedCommentNone);
}

// A beheaded ped says nothing; a burning one says 109 whenever it may, unless the German
// locale is set.
TEST_F(PedSpeech, BeheadedPedsAreSilentAndBurningPedsScream)
{
    ped->Say(104);
    ped->m_pedFlags.componentRemoved = true;
    ped->m_removedComponent = 2;
    ped->ProcessSpeech();
    EXPECT_EQ(Heard(), Ids{});
    ped->m_pedFlags.componentRemoved = false;

    int fire = 0;
    ped->m_fire = &fire;
    ped->m_queuedComment = kPedCommentNone;
    ped->m_commentAllowedTime = 0;
    ped->ProcessSpeech();
    EXPECT_EQ(Heard(), Ids{109});
    At(ped->m_commentAllowedTime);
    ped->ProcessSpeech();
    EXPECT_EQ(Heard(), Ids{});
    At(ped->m_commentAllowedTime + 1);
    ped->ProcessSpeech();
    EXPECT_EQ(Heard(), Ids{109});

    gGermanLanguageFlag = 1;
    ped->m_queuedComment = kPedCommentNone;
    At(ped->m_commentAllowedTime + 1);
    ped->ProcessSpeech();
    EXPECT_EQ(Heard(), Ids{});
    ped->m_fire = nullptr;
}

// The frame plays what waits; a dead ped only its death comment; a pending remark is
// asked when its time passed.
TEST_F(PedSpeech, TheFramePlaysTheWaitingCommentAndPendingRemarks)
{
    ped->m_pendingSpeech = 150;
    ped->m_pendingSpeechTime = 100000;
    ped->Say(140);
    ped->ProcessControl();
    EXPECT_EQ(Heard(), Ids{140});
    EXPECT_EQ(ped->m_queuedComment, kPedCommentNone);  // not yet: its time is not past
    EXPECT_EQ(ped->m_pendingSpeech, 150);
    At(100001);
    ped->ProcessControl();
    EXPECT_EQ(ped->m_pendingSpeech, -1);
    EXPECT_EQ(ped->m_queuedComment, 150);

    ped->m_state = PED_STATE_DEAD;
    ped->m_health = 0.0f;
    ped->m_commentAllowedTime = 0;
    ped->ProcessControl();
    EXPECT_EQ(Heard(), Ids{});

    // Dying asks for the death comment, which the dead ped's frame plays.
    CCivilianPed* dying = NewPed(PEDTYPE_CIVMALE, 12, 20);
    dying->StartDying(kNoAnim, 4.0f, 0.0f);
    EXPECT_EQ(dying->m_queuedComment, kPedCommentDeath);
    dying->m_state = PED_STATE_DEAD;
    dying->ProcessControl();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].entity, dying->m_audioEntity);
    EXPECT_EQ(played[0].comment, kPedCommentDeath);
    played.clear();
    delete dying;
}

}  // namespace
