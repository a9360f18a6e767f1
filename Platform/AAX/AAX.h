// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Core types, result codes and enumerations of the plug-in interface stand-in.
// Only what the plug-in and our host use is here; the numbering of codes the
// plug-in relies on (success, the chunk errors, null object, field index) is
// fixed, the rest is ours.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t AAX_Result;
typedef uint32_t AAX_CTypeID;
typedef int32_t AAX_CFieldIndex;
typedef uint8_t AAX_CBoolean;
typedef const char* AAX_CParamID;
typedef uint32_t AAX_CPropertyValue;
typedef int32_t AAX_CProcPtrID;

enum AAX_EError : int32_t
{
    AAX_SUCCESS = 0,
    AAX_ERROR_INVALID_PARAMETER_ID = -20001,
    AAX_ERROR_INVALID_STRING_CONVERSION = -20002,
    AAX_ERROR_INVALID_METER_INDEX = -20003,
    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_OLDER_VERSION = -20005,
    AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
    AAX_ERROR_INVALID_CHUNK_ID = -20007,
    AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
    AAX_ERROR_UNIMPLEMENTED = -20009,
    AAX_ERROR_INVALID_PARAMETER_INDEX = -20010,
    AAX_ERROR_NOT_INITIALIZED = -20011,
    AAX_ERROR_ACF_ERROR = -20012,
    AAX_ERROR_INVALID_METER_TYPE = -20013,
    AAX_ERROR_CONTEXT_ALREADY_HAS_METERS = -20014,
    AAX_ERROR_NULL_COMPONENT = -20015,
    AAX_ERROR_PORT_ID_OUT_OF_RANGE = -20016,
    AAX_ERROR_FIELD_TYPE_DOES_NOT_SUPPORT_DIRECT_ACCESS = -20017,
    AAX_ERROR_DIRECT_ACCESS_OUT_OF_BOUNDS = -20018,
    AAX_ERROR_FIFO_FULL = -20019,
    AAX_ERROR_INITIALIZING_PACKET_STREAM_THREAD = -20020,
    AAX_ERROR_POST_PACKET_FAILED = -20021,
    AAX_ERROR_DUPLICATE_DESCRIPTION = -20022,
    AAX_ERROR_INVALID_ARGUMENT = -20023,
    AAX_ERROR_UNKNOWN_PROC = -20024,
    AAX_ERROR_INVALID_FIELD_INDEX = -20025,
    AAX_ERROR_PLUGIN_NOT_AUTHORIZED = -20026,
    AAX_ERROR_DUPLICATE_TYPE_ID = -20027,
    AAX_ERROR_INVALID_VALUE = -20028,
};

// Four-character codes: the first character is the most significant byte.
constexpr AAX_CTypeID AAX_FourCC(const char (&inCode)[5])
{
    return (AAX_CTypeID(uint8_t(inCode[0])) << 24) | (AAX_CTypeID(uint8_t(inCode[1])) << 16) |
           (AAX_CTypeID(uint8_t(inCode[2])) << 8) | AAX_CTypeID(uint8_t(inCode[3]));
}

// Field index of a member of an algorithm context: contexts are records of
// pointers, so a member's index is its offset in pointer-sized slots.
#define AAX_FIELD_INDEX(aContext, aMember)                                                                   \
    static_cast<AAX_CFieldIndex>(offsetof(aContext, aMember) / sizeof(void*))

// Identifier of the master bypass parameter that hosts look for.
inline constexpr const char* cDefaultMasterBypassID = "MasterBypassID";
// Identifier of the host's preview-state parameter (a plug-in may or may not have one).
inline constexpr const char* cPreviewID = "PreviewID";

enum AAX_EParameterType : int32_t
{
    AAX_eParameterType_Discrete = 0,
    AAX_eParameterType_Continuous = 1
};

enum AAX_EUpdateSource : int32_t
{
    AAX_eUpdateSource_Unspecified = 0,
    AAX_eUpdateSource_Automation = 1,
    AAX_eUpdateSource_Chunk = 2,
    AAX_eUpdateSource_Delay = 3
};

enum AAX_EStemFormat : uint32_t
{
    AAX_eStemFormat_Mono = 0x00000001,
    AAX_eStemFormat_Stereo = 0x00010002,
    AAX_eStemFormat_None = 0xFFFF0000,
    AAX_eStemFormat_Any = 0xFFFFFFFF
};

// Property identifiers of component and meter descriptions.
enum AAX_EProperty : int32_t
{
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_PlugInID_AudioSuite = 14,
    AAX_eProperty_PlugInID_TI = 15,
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
    AAX_eProperty_DSP_AudioBufferLength = 54,
    AAX_eProperty_CanBypass = 56,
    AAX_eProperty_SupportsSideChainInput = 58,
    AAX_eProperty_UsesClientGUI = 60,
    AAX_eProperty_TI_SharedCycleCount = 62,
    AAX_eProperty_TI_InstanceCycleCount = 63,
    AAX_eProperty_Meter_Type = 200,
    AAX_eProperty_Meter_Orientation = 201,
    AAX_eProperty_Meter_Ballistics = 202,
    // The lowest and the highest sample rate a component runs at, in Hz; a host creates no
    // instance at a rate outside them.
    AAX_eProperty_SampleRate_Min = 300,
    AAX_eProperty_SampleRate_Max = 301
};

enum AAX_EMeterType : int32_t
{
    AAX_eMeterType_Input = 0,
    AAX_eMeterType_Output = 1,
    AAX_eMeterType_CLGain = 2
};

enum AAX_EMeterOrientation : int32_t
{
    AAX_eMeterOrientation_Default = 0,
    AAX_eMeterOrientation_BottomLeft = 1
};

enum AAX_EMeterBallisticType : int32_t
{
    AAX_eMeterBallisticType_Host = 0,
    AAX_eMeterBallisticType_NoDecay = 1
};

enum AAX_EDataInPortType : int32_t
{
    AAX_eDataInPortType_Unbuffered = 0,
    AAX_eDataInPortType_Buffered = 1,
    AAX_eDataInPortType_Incremental = 2
};

enum AAX_EPlugInCategory : uint32_t
{
    AAX_ePlugInCategory_None = 0,
    AAX_ePlugInCategory_EQ = 1,
    AAX_ePlugInCategory_Dynamics = 2
};

enum AAX_EResourceType : int32_t
{
    AAX_eResourceType_None = 0,
    AAX_eResourceType_PageTable = 1
};

enum AAX_EProcPtrID : int32_t
{
    kAAX_ProcPtrID_Create_EffectParameters = 0,
    kAAX_ProcPtrID_Create_EffectGUI = 1
};

enum AAX_EHighlightColor : int32_t
{
    AAX_eHighlightColor_Red = 0,
    AAX_eHighlightColor_Blue = 1,
    AAX_eHighlightColor_Green = 2,
    AAX_eHighlightColor_Yellow = 3
};

enum AAX_ETracePriorityHost : int32_t
{
    AAX_eTracePriorityHost_None = 0,
    AAX_eTracePriorityHost_Critical = 0x10000000,
    AAX_eTracePriorityHost_High = 0x08000000,
    AAX_eTracePriorityHost_Normal = 0x04000000,
    AAX_eTracePriorityHost_Low = 0x02000000
};

enum AAX_EAssertFlags : int32_t
{
    AAX_eAssertFlags_Default = 0,
    AAX_eAssertFlags_Log = 1,
    AAX_eAssertFlags_Dialog = 2
};

struct AAX_Point
{
    float vert = 0.0f;
    float horz = 0.0f;
};

struct AAX_Rect
{
    float top = 0.0f;
    float left = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// The saved-state record that the host and the plug-in exchange. The data
// follows the header; the host allocates header plus fSize bytes.
struct AAX_SPlugInChunk
{
    int32_t fSize;
    int32_t fVersion;
    AAX_CTypeID fManID;
    AAX_CTypeID fProdID;
    AAX_CTypeID fPlugID;
    AAX_CTypeID fChunkID;
    unsigned char fName[32];
    char fData[1];
};

static_assert(offsetof(AAX_SPlugInChunk, fChunkID) == 20);
static_assert(offsetof(AAX_SPlugInChunk, fName) == 24);
static_assert(offsetof(AAX_SPlugInChunk, fData) == 56);
inline constexpr size_t kAAX_ChunkHeaderSize = offsetof(AAX_SPlugInChunk, fData);

// Generic form of a native process function: an array of context pointers and
// its end. Components register their own typed functions through this type.
typedef void (*AAX_CProcessProc)(void* const inInstancesBegin[], const void* inInstancesEnd);
typedef int32_t (*AAX_CInstanceInitProc)(const void* inInstance, int32_t inAction);
typedef int32_t (*AAX_CBackgroundProc)();

#define AAX_CALLBACK
