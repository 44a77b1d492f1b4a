#pragma once
// Object model of a PROFINET device description (GSDML file) of another maker,
// read in one pass, and the queries the catalog and the network editor make on
// it. Each class stands for the GSDML element of the same name (T + element);
// attribute fields are F + attribute name. Text references (Name, InfoText,
// Help, TextId) are kept as identifiers; TGSDML::GetString_ExternalTextList
// resolves them through the primary language.
//
// Ownership: a TGSDML owns its whole tree (values and unique_ptr children)
// and the texts its fields point to (GsdmlText, into the parsed file, which it
// keeps, valid as long as the TGSDML); optional elements are null when
// absent. A decoded TGSDML is immutable except for ArrValueList and may be
// read from any thread once decoding returned.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

namespace velmoran::profinet {

/// A text of a decoded file: a pointer into the parsed document, which the
/// file's TGSDML keeps. Its length is found when the text is used: a file
/// holds tens of thousands of texts and a decode should not scan them all.
class GsdmlText {
public:
    constexpr GsdmlText() = default;
    constexpr GsdmlText(const char *text)
        : m_text(text) {}
    constexpr std::string_view view() const { return m_text ? std::string_view(m_text) : std::string_view(); }
    constexpr operator std::string_view() const { return view(); }
    constexpr bool empty() const { return !m_text || !*m_text; }
    friend constexpr bool operator==(GsdmlText a, std::string_view b) { return a.view() == b; }
    friend constexpr bool operator==(GsdmlText a, GsdmlText b) { return a.view() == b.view(); }
    friend constexpr bool operator==(GsdmlText a, const char *b) { return a.view() == std::string_view(b); }
    friend constexpr auto operator<=>(GsdmlText a, std::string_view b) { return a.view() <=> b; }
    friend std::ostream &operator<<(std::ostream &out, GsdmlText t) { return out << t.view(); }

private:
    const char *m_text = nullptr;
};

/// The texts of one decoded file. The model's text fields point into the
/// parsed document itself, which the arena keeps alive: no text is copied, so
/// the model costs little more than the parse. Owned by the TGSDML; not copyable.
class GsdmlTextArena {
public:
    GsdmlTextArena();
    ~GsdmlTextArena();
    GsdmlTextArena(const GsdmlTextArena &) = delete;
    GsdmlTextArena &operator=(const GsdmlTextArena &) = delete;
    /// Keeps the document whose texts the model will view.
    void hold(pugi::xml_document &&document);
    /// The held document (hold() first).
    const pugi::xml_document &document() const;
    /// A text of the held document, valid as long as the arena.
    GsdmlText keep(const char *text) const { return GsdmlText(text); }
    void clear();

private:
    std::unique_ptr<pugi::xml_document> m_document;
};

/// Why an element did not read, and what optional parts were left out. Passed
/// through every Read_ operation of one decode.
struct GsdmlReadContext {
    explicit GsdmlReadContext(GsdmlTextArena &texts)
        : arena(&texts) {}
    GsdmlTextArena *arena;             ///< where the texts read are kept
    std::string error;                 ///< the first failure of a required part
    std::vector<std::string> warnings; ///< optional parts that did not read fully
    bool fail(std::string reason);     ///< keeps the innermost reason; returns false
    GsdmlText keep(const char *text) { return arena->keep(text); }
};

/// Largest GSDML file taken; real descriptions stay well below 10 MB.
inline constexpr std::uintmax_t kGsdmlMaxFileSize = 64u * 1024u * 1024u;

// ---- header --------------------------------------------------------------------

struct TISO15745Reference {
    GsdmlText FISO15745Part, FISO15745Edition, FISO15745Technology;
};

struct TProfileHeader {
    GsdmlText FProfileIdentification, FProfileRevision, FProfileName, FProfileSource, FProfileClassID,
        FProfileDate;
    std::vector<GsdmlText> IASInterfaceTypeList;
    TISO15745Reference ISO15745Reference;
    bool Read_ProfileHeader(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

// ---- identity and family -----------------------------------------------------

struct TDeviceIdentity {
    std::uint16_t FVendorID = 0, FDeviceID = 1;
    GsdmlText FInfoText, FVendorName;
    bool Read_DeviceIdentity(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TFamily {
    GsdmlText FMainFamily, FProductFamily;
    bool Read_Family(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TDeviceFunction {
    TFamily Family;
    bool Read_DeviceFunction(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

// ---- shared small elements ---------------------------------------------------

struct TModuleInfo {
    GsdmlText FCategoryRef, FSubCategory1Ref;
    GsdmlText FName, FInfoText; ///< text identifiers
    GsdmlText FVendorName, FOrderNumber, FHardwareRelease, FSoftwareRelease;
    std::unique_ptr<TFamily> Family;
    bool Read_ModuleInfo(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TCertificationInfo {
    GsdmlText FConformanceClass, FApplicationClass, FNetloadClass;
    bool Read_CertificationInfo(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TSubslotItem {
    std::uint16_t FSubslotNumber = 0;
    GsdmlText FTextId;
    bool Read_SubslotItem(const pugi::xml_node &node, GsdmlReadContext &ctx);
};
struct TSubslotList {
    std::vector<TSubslotItem> SubslotItemList;
    bool Read_SubslotList(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TIOConfigData {
    std::uint16_t FMaxInputLength = 0, FMaxOutputLength = 0, FMaxDataLength = 0;
    bool FApplicationLengthIncludesIOxS = false;
    std::uint16_t FMaxApplicationInputLength = 0, FMaxApplicationOutputLength = 0,
                  FMaxApplicationDataLength = 0;
    bool Read_IOConfigData(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TModulesItemRef {
    GsdmlText FModuleItemTarget, FAllowedInSlots, FUsedInSlots, FFixedInSlots;
    bool Read_ModuleItemRef(const pugi::xml_node &node, GsdmlReadContext &ctx);
};
struct TUseableModules {
    std::vector<TModulesItemRef> ModuleItemRefList;
    bool Read_UseableModules(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TRequest {
    std::uint32_t FAPI = 0;
    std::uint16_t FAPStructureIdentifier = 0;
    bool Read_Request(const pugi::xml_node &node, GsdmlReadContext &ctx);
};
struct TARVendorBlock {
    std::vector<TRequest> RequestList;
    bool Read_ARVendorBlock(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TGraphicItemRef {
    GsdmlText FTypeGraph, FGraphicItemTarget;
    bool Read_GraphicItemRef(const pugi::xml_node &node, GsdmlReadContext &ctx);
};
struct TGraphics {
    std::vector<TGraphicItemRef> GraphicItemRefList;
    bool Read_Graphics(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

// ---- I/O data ----------------------------------------------------------------

struct TBitDataItem {
    std::uint8_t FBitOffset = 0;
    GsdmlText FTextId;
    bool Read_BitDataItem(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TDataItem {
    GsdmlText FDataType;
    std::uint16_t FLength = 0;
    bool FUseAsBits = false, FSubordinate = false;
    GsdmlText FTextId;
    std::vector<TBitDataItem> BitDataItemList;
    bool Read_DataItem(const pugi::xml_node &node, GsdmlReadContext &ctx);
    /// Byte length: Length when non-zero, else the size of DataType (0 when unknown).
    int GetLenData() const;
};

struct TChannelData {
    std::uint16_t FBitOffset = 0, FBitLength = 0;
};
struct TChannelQuality {
    std::uint16_t FBitOffset = 0;
    GsdmlText FFormat;
    bool FOppositeDirection = false;
};
struct TChannel {
    std::uint16_t FNumber = 0;
    TChannelData Data;
    std::unique_ptr<TChannelQuality> Quality;
    bool Read_Channel(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

/// Input or Output of an IOData element.
struct TInputOutput {
    GsdmlText FConsistency;
    std::vector<TDataItem> DataItemList;
    std::vector<TChannel> ChannelList;
    bool Read_InputOutput(const pugi::xml_node &node, GsdmlReadContext &ctx);
    int GetLen() const;
};

struct TIOData {
    std::uint8_t FF_IO_StructureDescVersion = 0;
    std::uint32_t FF_IO_StructureDescCRC = 0;
    std::unique_ptr<TInputOutput> Input, Output;
    bool Read_IOData(const pugi::xml_node &node, GsdmlReadContext &ctx);
    int Get_Input() const;
    int Get_Output() const;
};

// ---- parameter records -------------------------------------------------------

struct TRecordDataConst {
    GsdmlText FData;
    std::int32_t FByteOffset = 0;
    bool Read_Const(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TRecordDataReference {
    GsdmlText FID, FTextId, FValueItemTarget;
    std::uint32_t FByteOffset = 0;
    std::int32_t FBitOffset = 0;
    GsdmlText FDataType;
    std::uint16_t FLength = 0;
    std::int32_t FBitLength = 0;
    GsdmlText FDefaultValue, FAllowedValues;
    bool FChangeable = true, FVisible = true;
    bool Read_Ref(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

/// Longest record whose initial bytes GetConstData builds; a larger Length is
/// not a real record and would only cost memory.
inline constexpr std::int32_t kMaxRecordLength = 65535;

struct TParameterRecordDataItem {
    std::uint16_t FIndex_ = 0, FTransferSequence = 0;
    bool FChangeableWithBump = false;
    std::int32_t FLen = 0;
    GsdmlText FName; ///< text identifier
    std::vector<TRecordDataConst> RecordDataConstList;
    std::vector<TRecordDataReference> RecordDataReferenceList;
    bool Read_ParameterRecordDataItem(const pugi::xml_node &node, GsdmlReadContext &ctx);
    /// Initial record bytes as "0x00,0x01,..."; empty when Length is 0 (or out of range).
    std::string GetConstData() const;
};

/// One F-parameter of a PROFIsafe record; V is the type of its DefaultValue.
template <class V> struct TF_Parameter {
    V FDefaultValue{};
    GsdmlText FAllowedValues;
    bool FChangeable = false, FVisible = false;
};
using TF_Check_iPar = TF_Parameter<GsdmlText>;
using TF_SIL = TF_Parameter<GsdmlText>;
using TF_CRC_Length = TF_Parameter<GsdmlText>;
using TF_CRC_Seed = TF_Parameter<GsdmlText>;
using TF_Passivation = TF_Parameter<GsdmlText>;
using TF_Block_ID = TF_Parameter<std::int32_t>;
using TF_Par_Version = TF_Parameter<std::int32_t>;
using TF_Source_Add = TF_Parameter<std::uint16_t>;
using TF_Dest_Add = TF_Parameter<std::uint16_t>;
using TF_WD_Time = TF_Parameter<std::uint16_t>;
using TF_Par_CRC = TF_Parameter<std::uint16_t>;
using TF_iPar_CRC = TF_Parameter<std::uint32_t>;

struct TF_ParameterRecordDataItem {
    std::uint16_t FF_ParamDescCRC = 0;
    GsdmlText FF_SupportedParameters;
    std::uint16_t FIndex = 0, FTransferSequence = 0;
    bool FChangeableWithBump = false;
    TF_Check_iPar F_Check_iPar;
    TF_SIL F_SIL;
    TF_CRC_Length F_CRC_Length;
    TF_Block_ID F_Block_ID;
    TF_Par_Version F_Par_Version;
    TF_Source_Add F_Source_Add;
    TF_Dest_Add F_Dest_Add;
    TF_WD_Time F_WD_Time;
    TF_Par_CRC F_Par_CRC;
    std::unique_ptr<TF_CRC_Seed> F_CRC_Seed;
    std::unique_ptr<TF_Passivation> F_Passivation;
    std::unique_ptr<TF_iPar_CRC> F_iPar_CRC;
    bool Read_F_ParameterRecordDataItem(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TRecordDataList {
    std::vector<TParameterRecordDataItem> ParameterRecordDataItemList;
    std::unique_ptr<TF_ParameterRecordDataItem> F_ParameterRecordDataItem;
    bool Read_RecordDataList(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

// ---- submodule options -------------------------------------------------------

struct TIsochroneMode {
    std::uint16_t FT_DC_Base = 0, FT_DC_Min = 0, FT_DC_Max = 0;
    std::uint32_t FT_IO_Base = 0, FT_IO_InputMin = 0, FT_IO_OutputMin = 0;
    bool FIsochroneModeRequired = false;
    bool Read_IsochroneMode(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TSlotCluster {
    std::uint16_t FCount = 0, FFieldbusType = 0;
    bool Read_SlotCluster(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TEnergySavingModeItem {
    std::uint8_t FID = 0;
    std::uint32_t FTimeToPause = 0, FRTTO = 0, FTimeMinLengthOfStay = 0;
    float FPowerConsumption = 0, FEnergyConsumptionToDestination = 0, FEnergyConsumptionToOperation = 0;
};
struct TMeasurementValue {
    std::uint16_t FID = 0;
    std::uint8_t FAccuracyDomain = 0, FAccuracyClass = 0;
};
struct TMeasurementItem {
    std::uint16_t FNumber = 0;
    std::vector<TMeasurementValue> MeasurementValueList;
};
struct TPROFIenergy {
    GsdmlText FProfileVersion, FEntityClass, FEntitySubclass;
    bool FDynamicTimeAndEnergyValues = false, FPESAP_uses_PROFIenergyASE = false;
    std::unique_ptr<std::vector<TEnergySavingModeItem>> EnergySavingModeList;
    std::unique_ptr<std::vector<TMeasurementItem>> MeasurementList;
    bool Read_PROFIenergy(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TObserver {
    GsdmlText FTypeObserver;
};
struct TReportingSystemEvents {
    std::vector<TObserver> ObserverList;
    bool Read_ReportingSystemEvents(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

// ---- submodules --------------------------------------------------------------

struct TSubmoduleItemBase {
    GsdmlText FID;
    std::uint32_t FSubmoduleIdentNumber = 0, FAPI = 0;
    bool FPROFIsafeSupported = false;
    GsdmlText FWriteable_IM_Records;
    bool FIM5_Supported = false;
    std::uint32_t FMax_iParameterSize = 0;
    std::uint16_t FSubsysModuleDirIndex = 0;
    GsdmlText FSupportedSubstitutionModes;
    bool FMayIssueProcessAlarm = false;

    TIOData IOData;
    std::unique_ptr<TRecordDataList> RecordDataList;
    std::unique_ptr<TModuleInfo> ModuleInfo;
    std::unique_ptr<TGraphics> Graphics;
    std::unique_ptr<TIsochroneMode> IsochroneMode;
    std::unique_ptr<TSlotCluster> SlotCluster;
    std::unique_ptr<TPROFIenergy> PROFIenergy;
    std::unique_ptr<TReportingSystemEvents> ReportingSystemEvents;

protected:
    bool Read_SubmoduleItemBase(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TVirtualSubmoduleItem : TSubmoduleItemBase {
    GsdmlText FFixedInSubslots = "1";
    bool Read_VirtualSubmoduleItem(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TSubmoduleItem : TSubmoduleItemBase {
    GsdmlText FRequiredSchemaVersion;
    bool Read_SubmoduleItem(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TVirtualSubmoduleList {
    std::vector<TVirtualSubmoduleItem> VirtualSubmoduleItelList;
    bool Read_VirtualSubmoduleList(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

// ---- interface and ports -----------------------------------------------------

struct TGeneral {
    GsdmlText FDCP_FlashOnceSignalUnit; ///< text identifier
};

struct TRT_Class3Properties {
    GsdmlText FStartupMode, FForwardingMode;
    std::uint16_t FMaxBridgeDelay = 0, FMaxBridgeDelayFFW = 0, FMaxDFP_Feed = 0, FMaxDFP_Frames = 0;
    bool FAlignDFP_Subframes = false, FDFP_OutboundTruncationSupported = false,
         FDFP_RedundantPathLayoutSupported = false;
    std::uint16_t FMaxNumberIR_FrameData = 0, FMaxRangeIR_FrameID = 0;
    GsdmlText FFragmentationType;
    std::uint16_t FMaxRedPeriodLength = 0, FMinFSO = 0, FMinRTC3_Gap = 0;
    std::uint32_t FMinYellowTime = 0;
    std::uint16_t FYellowSafetyMargin = 0;
    std::uint32_t FMaxRetentionTime = 0;
    bool Read_RT_Class3Properties(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TSynchronisationMode {
    GsdmlText FSupportedRole;
    std::uint16_t FMaxLocalJitter = 0, FT_PLL_MAX = 0, FPeerToPeerJitter = 0;
    GsdmlText FSupportedSyncProtocols;
    bool Read_SynchronisationMode(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

/// Send clocks and reduction ratios an application relation offers (as list texts).
struct TTimingProperties {
    static constexpr const char *kDefaultSendClock = "32";
    static constexpr const char *kDefaultReductionRatio = "1 2 4 8 16 32 64 128 256 512";
    GsdmlText FSendClock = kDefaultSendClock;
    GsdmlText FReductionRatio = kDefaultReductionRatio;
    GsdmlText FReductionRatioPow2;
    std::uint16_t FPreferredSendClock = 0;
    bool Read_TimingProperties(const pugi::xml_node &node, GsdmlReadContext &ctx);
};
using TTimingPropertiesAppRel = TTimingProperties;

struct TRT_Class3TimingProperties : TTimingProperties {
    std::uint16_t FMaxReductionRatioIsochroneMode = 0;
    bool Read_RT_Class3TimingProperties(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TApplicationRelationsIntSubItem {
    GsdmlText FStartupMode;
    std::uint16_t FNumberOfAdditionalInputCR = 0, FNumberOfAdditionalOutputCR = 0,
                  FNumberOfAdditionalMulticastProviderCR = 0, FNumberOfMulticastConsumerCR = 0;
    bool FPullModuleAlarmSupported = false;
    std::uint16_t FNumberOfAR = 0;
    std::unique_ptr<TTimingProperties> TimingProperties;
    std::unique_ptr<TRT_Class3TimingProperties> RT_Class3TimingProperties;
    bool Read_ApplicationRelations(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TInterconnection {
    GsdmlText FSupportedMRP_InterconnRole;
    std::uint8_t FMaxMRP_InterconnInstances = 0;
};
struct TMediaRedundancy {
    GsdmlText FSupportedRole, FSupportedMultipleRole;
    std::uint8_t FMaxMRP_Instances = 0;
    bool FMRPD_Supported = false, FMRT_Supported = false, FAdditionalProtocolsSupported = false,
         FAdditionalForwardingRulesSupported = false;
    std::unique_ptr<TInterconnection> Interconnection;
    bool Read_MediaRedundancy(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TInterfaceSubmoduleItem {
    GsdmlText FID;
    std::uint32_t FSubmoduleIdentNumber = 0;
    GsdmlText FTextId;
    std::uint16_t FSubslotNumber = 0;
    GsdmlText FSupportedRT_Class, FSupportedRT_Classes;
    bool FIsochroneModeSupported = false;
    GsdmlText FIsochroneModeInRT_Classes, FSupportedProtocols;
    bool FNetworkComponentDiagnosisSupported = false, FDCP_HelloSupported = false,
         FPTP_BoundarySupported = false, FDCP_BoundarySupported = false, FMulticastBoundarySupported = false,
         FParameterizationDisallowed = false, FDelayMeasurementSupported = false;
    GsdmlText FWriteable_IM_Records;
    bool FIM5_Supported = false;
    std::uint16_t FMaxFrameStartTime = 0, FMinNRT_Gap = 0;
    bool FPDEV_CombinedObjectSupported = false, FUsesStaticARP_CacheEntries = false;
    bool FTimeSynchronisation = false, FReportingSystem = false;

    std::unique_ptr<TGeneral> General;
    std::unique_ptr<TRecordDataList> RecordDataList;
    std::unique_ptr<TRT_Class3Properties> RT_Class3Properties;
    std::unique_ptr<TSynchronisationMode> SynchronisationMode;
    std::unique_ptr<TApplicationRelationsIntSubItem> ApplicationRelations;
    std::unique_ptr<TMediaRedundancy> MediaRedundancy;
    bool Read_InterfaceSubmoduleItem(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TMAUTypeItem {
    std::uint16_t FValue = 0, FExtension = 0;
    bool FAdjustSupported = false;
};
struct TMAUTypeList {
    bool FExtensionSupported = false;
    std::vector<TMAUTypeItem> MAUTypeItemList;
};

struct TPortSubmoduleItemBase {
    GsdmlText FID;
    std::uint32_t FSubmoduleIdentNumber = 0;
    GsdmlText FMAUType, FMAUTypes, FFiberOpticTypes;
    std::uint16_t FMaxPortTxDelay = 0, FMaxPortRxDelay = 0;
    bool FPortDeactivationSupported = false;
    GsdmlText FLinkStateDiagnosisCapability;
    bool FPowerBudgetControlSupported = false, FSupportsRingportConfig = false, FIsDefaultRingport = false,
         FSupportsMRP_InterconnPortConfig = false, FParameterizationDisallowed = false;
    GsdmlText FWriteable_IM_Records;
    bool FIM5_Supported = false, FCheckMAUTypeSupported = false, FCheckMAUTypeDifferenceSupported = false,
         FShortPreamble100MBitSupported = false;
    TRecordDataList RecordDataList;
    TMAUTypeList MAUTypeList;

protected:
    bool Read_PortSubmoduleItemBase(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TPortSubmoduleItem : TPortSubmoduleItemBase {
    std::uint16_t FSubslotNumber = 0;
    GsdmlText FTextId;
    bool Read_PortSubmoduleItem(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TSystemDefinedSubmoduleList {
    TInterfaceSubmoduleItem InterfaceSubmoduleItem;
    std::vector<TPortSubmoduleItem> PortSubmoduleItemList;
    bool Read_SystemDefinedSubmoduleList(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

/// An entry of the top-level SubmoduleList: a submodule or a port.
using TSubmoduleListEntry = std::variant<TSubmoduleItem, TPortSubmoduleItem>;

struct TSubmoduleList {
    std::vector<TSubmoduleListEntry> SubmoduleList;
    bool Read_SubmoduleList(const pugi::xml_node &node, GsdmlReadContext &ctx);
    /// First SubmoduleItem entry whose ID equals id; null when none.
    const TSubmoduleItem *Get_SubmoduleItem(std::string_view id) const;
};

// ---- access point parts --------------------------------------------------------

struct TApplicationRelations {
    std::uint16_t FAR_BlockVersion = 0, FIOCR_BlockVersion = 0, FAlarmCR_BlockVersion = 0,
                  FSubmoduleDataBlockVersion = 0;
    std::unique_ptr<TTimingPropertiesAppRel> TimingProperties;
    bool Read_ApplicationRelations(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TSystemRedundancy {
    GsdmlText FDeviceType;
    std::uint16_t FMaxSwitchOverTime = 1;
    bool FPrimaryAR_OnBothNAPsSupported = false, FRT_InputOnBackupAR_Supported = false;
    std::uint8_t FNumberOfAR_Sets = 1;
    std::uint16_t FMinRDHT = 1;
    bool FDataInvalidOnBackupAR_Supported = false;
    std::uint16_t FS2MaxInputOnBackupDelay = 1, FR2MaxInputOnBackupDelay = 1;
    bool Read_SystemRedundancy(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TSubmoduleItemRef {
    GsdmlText FSubmoduleItemTarget, FAllowedInSubslots, FUsedInSubslots, FFixedInSubslots;
};
struct TUseableSubmodules {
    std::vector<TSubmoduleItemRef> SubmoduleItemRefList;
    bool Read_UseableSubmodules(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TSlotItem {
    std::uint16_t FSlotNumber = 0;
    GsdmlText FTextId;
};
struct TSlotList {
    std::vector<TSlotItem> SlotItemList;
    bool Read_SlotList(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TSlotGroup {
    GsdmlText FSlotList, FName, FInfoText;
};
struct TSlotGroups {
    std::vector<TSlotGroup> SlotGroupList;
    bool Read_SlotGroups(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TFieldbusIntegrationSlots {
    std::uint16_t FMaxSupported = 1;
    GsdmlText FRange;
    bool Read_FieldbusIntegrationSlots(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TDeviceAccessPointItem {
    GsdmlText FID;
    std::uint32_t FModuleIdentNumber = 1;
    GsdmlText FPNIO_Version, FPhysicalSlots;
    std::uint16_t FMinDeviceInterval = 0;
    GsdmlText FImplementationType, FDNS_CompatibleName, FAddressAssignment, FAllowedInSlots;
    GsdmlText FFixedInSlots = "0";
    std::uint16_t FObjectUUID_LocalIndex = 0;
    GsdmlText FRequiredSchemaVersion;
    bool FMultipleWriteSupported = false, FIOXS_Required = false;
    GsdmlText FPhysicalSubslots;
    std::uint16_t FRemoteApplicationTimeout = 0;
    std::uint32_t FMaxSupportedRecordSize = 0, FPowerOnToCommReady = 0;
    bool FParameterizationSpeedupSupported = false, FNameOfStationNotTransferable = false,
         FSharedDeviceSupported = false, FSharedInputSupported = false, FDeviceAccessSupported = false;
    std::uint8_t FNumberOfDeviceAccessAR = 0, FNumberOfImplicitAR = 0;
    GsdmlText FWebServer;
    bool FAutoConfigurationSupported = false, FCIR_Supported = false,
         FPrmBeginPrmEndSequenceSupported = false, FLLDP_NoD_Supported = false;
    GsdmlText FResetToFactoryModes;
    bool FIO_SupervisorSupported = false, FCheckDeviceID_Allowed = false, FPROFIenergyASE_Supported = false,
         FAdaptsRealIdentification = false;
    std::uint32_t FNumberOfSubmodules = 0;
    bool FAssetManagement = false;

    TModuleInfo ModuleInfo;
    TIOConfigData IOConfigData;
    std::unique_ptr<TCertificationInfo> CertificationInfo;
    std::unique_ptr<TSubslotList> SubslotList;
    std::unique_ptr<TUseableModules> UseableModules;
    std::unique_ptr<TARVendorBlock> ARVendorBlock;
    std::unique_ptr<TVirtualSubmoduleList> VirtualSubmoduleList;
    std::unique_ptr<TSystemDefinedSubmoduleList> SystemDefinedSubmoduleList;
    std::unique_ptr<TGraphics> Graphics;
    std::unique_ptr<TApplicationRelations> ApplicationRelations;
    std::unique_ptr<TSystemRedundancy> SystemRedundancy;
    std::unique_ptr<TUseableSubmodules> UseableSubmodules;
    std::unique_ptr<TSlotList> SlotList;
    std::unique_ptr<TSlotGroups> SlotGroups;
    std::unique_ptr<TFieldbusIntegrationSlots> FieldbusIntegrationSlots;

    bool Read_DeviceAccessPointItem(const pugi::xml_node &node, GsdmlReadContext &ctx);
    /// TextId of the first subslot item numbered subslot; empty when none.
    std::string Get_SubslotName(int subslot) const;
    /// The timing the access point offers: its interface's, else its own
    /// application relations', else the defaults.
    const TTimingProperties &Timing() const;
};

class TGSDML;

struct TDeviceAccessPointList {
    std::vector<TDeviceAccessPointItem> DevAccPointItemList;
    bool Read_DeviceAccessPointList(const pugi::xml_node &node, GsdmlReadContext &ctx);
    /// Position of the first access point with that ID; -1 when none.
    int Get_Index_DevAccPointItem(std::string_view id) const;
    /// First access point whose resolved module-info name is deviceName and,
    /// when categoryName is not empty, whose resolved category is categoryName.
    const TDeviceAccessPointItem *Get_DeviceAccessPointItem(std::string_view deviceName,
                                                            std::string_view categoryName,
                                                            const TGSDML &gsdml) const;
    /// The same, comparing deviceName with the unresolved name identifier.
    const TDeviceAccessPointItem *Get_DeviceAccessPointItemByID(std::string_view deviceName,
                                                                std::string_view categoryName,
                                                                const TGSDML &gsdml) const;
};

// ---- modules -----------------------------------------------------------------

struct TModuleItem {
    GsdmlText FID;
    std::uint32_t FModuleIdentNumber = 1;
    GsdmlText FRequiredSchemaVersion, FPhysicalSubslots;
    std::uint16_t FFieldbusType = 0;
    TModuleInfo ModuleInfo;
    std::unique_ptr<TSubslotList> SubslotList;
    std::unique_ptr<TVirtualSubmoduleList> VirtualSubmoduleList;
    std::unique_ptr<TSystemDefinedSubmoduleList> SystemDefinedSubmoduleList;
    std::unique_ptr<TUseableSubmodules> UseableSubmodules;
    std::unique_ptr<TGraphics> Graphics;
    bool Read_ModuleItem(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TModuleList {
    std::vector<TModuleItem> ModuleItemList;
    bool Read_ModuleList(const pugi::xml_node &node, GsdmlReadContext &ctx);
    /// First module whose ID equals id; null when none.
    const TModuleItem *Get_ModuleItem(std::string_view id) const;
};

// ---- value lists, categories, graphics, texts -----------------------------------

struct TAssign {
    GsdmlText FTextId, FContent;
    long long FValue = 0; ///< Content as a number; 0 (with a warning) when it is none
};
struct TValueItem {
    GsdmlText FID, FHelp;
    std::vector<TAssign> AssignmentsList;
};
/// Assign entries read from one value item at most; real lists hold dozens.
inline constexpr std::size_t kMaxAssignments = 1024;

struct TValueList {
    std::vector<TValueItem> ValueItemList;
    bool Read_ValueList(const pugi::xml_node &node, GsdmlReadContext &ctx);
    /// First value item whose ID equals id; null when none.
    const TValueItem *Get_ValueItem(std::string_view id) const;
};

struct TGraphicItem {
    GsdmlText FID, FGraphicFile;
};
struct TGraphicsList {
    std::vector<TGraphicItem> GraphicsList;
    bool Read_GraphicsList(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TCategoryItem {
    GsdmlText FID, FTextId, FInfoText;
};
struct TCategoryList {
    std::vector<TCategoryItem> CategoryList;
    bool Read_CategoryList(const pugi::xml_node &node, GsdmlReadContext &ctx);
    const TCategoryItem *Get_CategoryItem(std::string_view id) const;
};

struct TTextItem {
    GsdmlText FTextId, FValue;
};
struct TPrimaryLanguage {
    std::vector<TTextItem> TextList;
};
struct TLanguage {
    GsdmlText FLang;
    std::vector<TTextItem> TextList;
};
struct TExternalTextList {
    TPrimaryLanguage PrimaryLanguage;
    std::vector<TLanguage> LanguageList;
    bool Read_ExternalTextList(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

// Diagnosis, alarm and logbook parts are kept to their items' identities and
// texts: nothing in the program interprets them further.

/// A ChannelDiagItem, ProfileChannelDiagItem or SystemDefinedChannelDiagItem
/// (FKind); for process alarms FReason holds the Reason attribute.
struct TChannelDiagItem {
    GsdmlText FKind;
    std::uint16_t FErrorType = 0, FReason = 0;
    std::uint32_t FAPI = 0;
    GsdmlText FMaintenanceAlarmState, FName, FHelp;
};
struct TChannelDiagList {
    std::vector<TChannelDiagItem> ChannelDiagItemList;
};
using TChannelProcessAlarmItem = TChannelDiagItem;
using TChannelProcessAlarmList = TChannelDiagList;
struct TUnitDiagTypeItem {
    GsdmlText FKind;
    std::uint16_t FUserStructureIdentifier = 0;
    std::uint32_t FAPI = 0;
    GsdmlText FName, FHelp;
};
struct TUnitDiagTypeList {
    std::vector<TUnitDiagTypeItem> UnitDiagTypeItemList;
};
struct TLogBookEntryItem {
    std::uint32_t FStatus = 0;
    GsdmlText FName, FHelp;
};
struct TLogBookEntryList {
    std::vector<TLogBookEntryItem> LogBookEntryItemList;
};

struct TApplicationProcess {
    std::unique_ptr<TDeviceAccessPointList> DeviceAccessPointList;
    std::unique_ptr<TModuleList> ModuleList;
    std::unique_ptr<TSubmoduleList> SubmoduleList;
    std::unique_ptr<TValueList> ValueList;
    std::unique_ptr<TChannelDiagList> ChannelDiagList;
    std::unique_ptr<TChannelProcessAlarmList> ChannelProcessAlarmList;
    std::unique_ptr<TUnitDiagTypeList> UnitDiagTypeList;
    std::unique_ptr<TLogBookEntryList> LogBookEntryList;
    std::unique_ptr<TGraphicsList> GraphicsList;
    std::unique_ptr<TCategoryList> CategoryList;
    std::unique_ptr<TExternalTextList> ExternalTextList;
    bool Read_ApplicationProcess(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

struct TProfileBody {
    TDeviceIdentity DeviceIdentity;
    TDeviceFunction DeviceFunction;
    TApplicationProcess ApplicationProcess;
    bool Read_ProfileBody(const pugi::xml_node &node, GsdmlReadContext &ctx);
};

// ---- the file ------------------------------------------------------------------

/// One decoded GSDML file. Create one per file, call Decode_GSDML once; when it
/// returns false, Error() says why and the object is to be discarded.
class TGSDML {
public:
    TGSDML() = default;
    TGSDML(const TGSDML &) = delete; // the text index points into the model
    TGSDML &operator=(const TGSDML &) = delete;

    std::string FGSDML_FileName; ///< file name, no folder
    std::string FGSDML_Path;     ///< folder, ending with a separator
    TProfileHeader ProfileHeader;
    TProfileBody ProfileBody;
    std::vector<int> ArrValueList; ///< result of the last GetValuesFromValueList

    /// Loads and reads GSDML_Path/GSDML_FileName. False when the file is
    /// missing, larger than 64 MiB, not well-formed, or lacks a required part.
    bool Decode_GSDML(const std::filesystem::path &GSDML_Path, const std::string &GSDML_FileName);
    /// The same over bytes in memory; fileName is kept as the file's name.
    bool Decode_GSDML_Bytes(std::string_view bytes, const std::string &fileName);

    /// Why the last decode failed; empty after success.
    const std::string &Error() const { return m_error; }
    /// Optional parts that were present but did not read fully.
    const std::vector<std::string> &Warnings() const { return m_warnings; }

    /// Value of the primary-language text with that identifier; the identifier itself when none.
    std::string GetString_ExternalTextList(std::string_view textId) const;
    /// Whether the primary language has a text with that identifier.
    bool HasExternalText(std::string_view textId) const;
    /// Text of a CategoryRef / SubCategory1Ref: through the category's TextId
    /// when the reference names a category item, else as a text identifier.
    std::string GetString_Category(std::string_view categoryRef) const;
    /// Fills ArrValueList with the non-negative numbers among the blank-separated pieces.
    bool GetValuesFromValueList(std::string_view values);

    // Shortcuts into the body.
    const TDeviceIdentity &Identity() const { return ProfileBody.DeviceIdentity; }
    const TFamily &Family() const { return ProfileBody.DeviceFunction.Family; }
    const std::vector<TDeviceAccessPointItem> &AccessPoints() const;
    const TApplicationProcess &Process() const { return ProfileBody.ApplicationProcess; }

private:
    bool fail(std::string reason);
    void buildTextIndex();
    const TTextItem *findText(std::string_view textId) const;

    GsdmlTextArena m_arena;
    std::string m_error;
    std::vector<std::string> m_warnings;
    /// Primary-language texts by identifier: open addressing over a power-of-two
    /// table of positions in the text list plus one (0: free).
    std::vector<std::uint32_t> m_texts;
};

/// Integer attribute conversion: decimal, or hexadecimal after "0x" or "$";
/// false when the text is not a number.
bool gsdmlToInt(std::string_view text, long long &out);
/// Whether a number of that conversion fits in 64 signed bits (false for no number).
bool fitsIn64Bits(std::string_view text);
/// The TRUE rule: trimmed and upper-cased, exactly "TRUE".
bool gsdmlToBool(std::string_view text);
/// Byte size of a PROFINET data type without explicit length; 0 when unknown.
int gsdmlDataTypeLength(std::string_view dataType);

} // namespace velmoran::profinet
