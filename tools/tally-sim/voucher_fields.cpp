#include "voucher_fields.h"

#include "sim_text.h"

const std::array<VoucherFields::Field, 62>& VoucherFields::all()
{
    using K = Kind;
    static const std::array<Field, 62> fields{{
        {"tally_guid", "GUID", K::Text},
        {"master_id", "MASTER_ID", K::Number},
        {"voucher_type", "TYPE", K::Text},
        {"voucher_number", "NO", K::Text},
        {"voucher_date", "DATE", K::Date},
        {"effective_date", "EFF_DATE", K::Date},
        {"reference_number", "REF", K::Text},
        {"narration", "NARRATION", K::Text},
        {"party_ledger_name", "PARTY", K::Text},
        {"alter_id", "ALTER_ID", K::Number},
        {"is_cancelled", "IS_CANCELLED", K::Flag},
        {"is_optional", "IS_OPTIONAL", K::Flag},
        {"is_invoice", "IS_INVOICE", K::Flag},
        {"is_post_dated", "IS_POSTDATED", K::Flag},
        {"irn_cancelled", "IRN_CANCELLED", K::Flag},
        {"persisted_view", "VIEW", K::Text},
        {"nature_of_voucher", "NATURE", K::Text},
        {"entry_mode", "ENTRY_MODE", K::Text},
        {"party_gstin", "PARTY_GSTIN", K::Text},
        {"party_gstin_reg_type", "PARTY_GSTIN_TYPE", K::Text},
        {"party_name", "PARTY_NAME", K::Text},
        {"party_mailing_name", "PARTY_MAIL_NAME", K::Text},
        {"party_pincode", "PARTY_PINCODE", K::Text},
        {"place_of_supply", "PLACE_OF_SUPPLY", K::Text},
        {"state_name", "STATE", K::Text},
        {"country_of_residence", "COUNTRY", K::Text},
        {"address", "ADDRESS", K::Text},
        {"consignee_address", "CONSIGNEE_ADDRESS", K::Text},
        {"basic_buyer_name", "BUYER_NAME", K::Text},
        {"consignee_mailing_name", "CONSIGNEE_NAME", K::Text},
        {"consignee_state", "CONSIGNEE_STATE", K::Text},
        {"consignee_country", "CONSIGNEE_COUNTRY", K::Text},
        {"consignee_pincode", "CONSIGNEE_PIN", K::Text},
        {"consignee_gstin", "CONSIGNEE_GSTIN", K::Text},
        {"bill_to_place", "BILL_TO_PLACE", K::Text},
        {"ship_to_place", "SHIP_TO_PLACE", K::Text},
        {"basic_final_destination", "FINAL_DEST", K::Text},
        {"basic_shipped_by", "SHIPPED_BY", K::Text},
        {"basic_order_ref", "ORDER_REF", K::Text},
        {"basic_ship_doc_no", "SHIP_DOC_NO", K::Text},
        {"basic_ship_vessel_no", "VEHICLE_NO", K::Text},
        {"bill_of_lading_no", "LR_NO", K::Text},
        {"bill_of_lading_date", "LR_DATE", K::Date},
        {"basic_due_date_of_pymt", "DUE_DATE_PYMT", K::Date},
        {"basic_shipping_date", "SHIP_DATE", K::Date},
        {"basic_order_date", "ORDER_DATE", K::Date},
        {"basic_purchase_order_no", "PO_NO", K::Text},
        {"dispatch_from_name", "DISPATCH_NAME", K::Text},
        {"dispatch_from_state", "DISPATCH_STATE", K::Text},
        {"dispatch_from_place", "DISPATCH_PLACE", K::Text},
        {"dispatch_from_pincode", "DISPATCH_PIN", K::Text},
        {"irn", "IRN", K::Text},
        {"irn_ack_no", "IRN_ACK_NO", K::Text},
        {"irn_ack_date", "IRN_ACK_DATE", K::Date},
        {"irn_qr_code", "IRN_QR", K::Text},
        {"payment_link", "PAY_LINK", K::Text},
        {"payment_link_amount", "PAY_AMT", K::Text},
        {"reference_date", "REF_DATE", K::Date},
        {"basic_datetime_of_invoice", "INV_DATETIME", K::Text},
        {"basic_datetime_of_removal", "REM_DATETIME", K::Text},
        {"basic_num_packages", "NUM_PACKAGES", K::Text},
        {"price_level", "PRICE_LEVEL", K::Text},
    }};
    return fields;
}

std::optional<std::size_t> VoucherFields::find(std::string_view keyOrTag)
{
    const auto& fields = all();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (sameText(fields[i].key, keyOrTag) || sameText(fields[i].tag, keyOrTag))
            return i;
    }
    return std::nullopt;
}
