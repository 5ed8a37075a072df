// Module "CSOUND": the wave sound player, CSound. Without a sound device it is quiet: requests
// fail with the player's error code and nothing is printed.
#include "window/system/graphics/sound.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using SoundBind = Bind<CSound>;

const aSlot kSoundSlots[] = {
    SoundBind::New<>(),
    SoundBind::Ima(),
    SoundBind::IAm(),
    SoundBind::Isa(),
    SoundBind::Static<&CSound::CanPlaySound>("CanPlaySound"),
    SoundBind::Fn<&CSound::PlaySoundA>("PlaySoundA"),
    SoundBind::Fn<&CSound::SoundPlaying>("SoundPlaying"),
    SoundBind::Fn<&CSound::Pause>("Pause"),
    SoundBind::Fn<&CSound::Resume>("Resume"),
    SoundBind::Fn<&CSound::FlushSound>("FlushSound"),
    SoundBind::Fn<&CSound::StopSound>("StopSound"),
    SoundBind::Fn<Pick<void(uint32_t)>(&CSound::SoundEnded)>("SoundEnded"),
    SoundBind::Fn<&CSound::Error>("Error"),
    SoundBind::Fn<&CSound::Idle>("Idle"),
};

}  // namespace

const aTable kSoundTable = SoundBind::Table(kSoundSlots);
