/*
 * Maps each Stage to its row's word by expanding the stage table into switch cases; the attempt
 * and pieced labels extend that word.
 */
#include "diagnosis/diagnosis_stage.h"

const char* StageName(Stage stage)
{
    switch (stage) {
#define RENEWER_STAGE_NAME(name, word) \
    case Stage::name: return word;
        RENEWER_STAGES(RENEWER_STAGE_NAME)
#undef RENEWER_STAGE_NAME
    }
    return "unknown";
}

std::string AttemptStage(Stage stage, int number)
{
    return std::string(StageName(stage)) + " attempt " + std::to_string(number);
}

std::string PiecedStage(Stage stage)
{
    return std::string(StageName(stage)) + " pieced";
}
