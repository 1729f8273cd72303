import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A new user's way in: the registration form, the e-mail verification, the wait for accepted
// invitations and the loading of the spaces; then the main screen.
Item {
    id: page
    property int pageId: 0

    RegistrationFlowScreenModel {
        id: flow
        objectName: "registrationFlow"
        pageId: page.pageId
        // The gate shows the main screen at once (the spaces are loaded) and brings the user back
        // to the welcome page on a later sign-out.
        onFinished: if (Navigator.isShown(page.pageId)) Navigator.replaceAll("AppInitializer")
    }

    Component.onCompleted: AfterFrame.run(page, flow.checkInitialState)

    Loader {
        objectName: "flowStep"
        anchors.fill: parent
        sourceComponent: flow.step === "registration" ? registration
                       : flow.step === "emailVerification" ? verification
                       : loading
        // The steps reach nothing outside themselves (Qt 6.4's loaders cannot create components
        // bound to this file, and the lint refuses unbound ones that reach out): what each needs
        // from the flow is handed over here as it loads.
        onLoaded: {
            const form = item as RegisterScreen
            if (form) {
                form.pageId = Qt.binding(() => page.pageId)
                // Later: the step change replaces this form while its model is still answering.
                form.registrationComplete.connect(() => AfterFrame.run(page, flow.registrationComplete))
            }
            const check = item as EmailVerificationScreen
            if (check) {
                check.pageId = Qt.binding(() => page.pageId)
                check.verificationComplete.connect(() => AfterFrame.run(page, flow.verificationCompleted))
            }
            const wait = item as LoadingScreen
            if (wait) {
                wait.message = Qt.binding(() => flow.loadingMessage)
                wait.error = Qt.binding(() => flow.error)
                wait.canRetry = Qt.binding(() => flow.error.length > 0)
                wait.retry.connect(flow.retry)
            }
        }
    }

    Component {
        id: registration
        RegisterScreen { hasCompletion: true }
    }
    Component {
        id: verification
        EmailVerificationScreen { allowSkip: true; hasCompletion: true }
    }
    Component {
        id: loading
        LoadingScreen { objectName: "flowLoading" }
    }
}
