'''A usb_moded stand-in: the current mode, the modes it offers and mode requests.

Tests drive its events with org.freedesktop.DBus.Mock.EmitSignal (sig_usb_state_ind,
sig_usb_target_state_ind, sig_usb_state_error_ind) and read mode requests back with GetCalls.
Parameters: "mode" (the current mode, default "charging_only") and "modes" (the offered ones,
comma-separated as the daemon sends them).
'''

BUS_NAME = 'com.meego.usb_moded'
MAIN_OBJ = '/com/meego/usb_moded'
MAIN_IFACE = 'com.meego.usb_moded'
SYSTEM_BUS = True


def load(mock, parameters):
    mode = parameters.get('mode', 'charging_only')
    modes = parameters.get('modes', 'mtp_mode, developer_mode')
    mock.AddMethods(MAIN_IFACE, [
        ('mode_request', '', 's', 'ret = %r' % mode),
        ('get_modes', '', 's', 'ret = %r' % modes),
        ('set_mode', 's', 's', 'ret = args[0]'),
    ])
