// Undo of one command that holds many objects, in a drawing of twice as many: creating them (undo takes
// them out again) and deleting them (undo puts them back).
#include "objects/commanddrawing.h"
#include "objects/commandstack.h"
#include "objects/objcontainer.h"
#include "objects/objpline.h"

#include <benchmark/benchmark.h>

#include <type_traits>

namespace {

Sptr<CObjBase> MakeLine(int i)
{
    auto* pLine = new CObjPline;
    pLine->CreatLine(i, 0, i, 1);
    return Sptr<CObjBase>(pLine);
}

// The drawing holds `count` other objects; the command's `count` objects come after them.
template <class TCommand>
void UndoOfCommand(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CObjList drawing;
    GetObjContainer().SetCurObjList(&drawing);
    CObjList objs;
    for (int i = 0; i < count; ++i) {
        drawing.AddObj(MakeLine(i));
        objs.AddObj(MakeLine(count + i));
    }
    if (std::is_same_v<TCommand, CCommandDelete>)
        objs.CopyObjTo(drawing, false);
    Sptr<CCommandBase> cmd(new TCommand);
    g_CommandStack.AddCommandObjs(cmd, objs);
    cmd->Execute();
    for (auto _ : state) {
        g_CommandStack.Undo();
        state.PauseTiming();
        g_CommandStack.Redo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    GetObjContainer().SetCurObjList(&GetObjContainer().GetTempObjList());
}

BENCHMARK_TEMPLATE(UndoOfCommand, CCommandCreat)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(UndoOfCommand, CCommandDelete)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
